/*
 * Turns the XML reply about the latest release into an UpdateDescription, compares revision texts
 * by their number and builds the question offered to the user. The functions share no state.
 * Fetched texts stay raw in the struct and are escaped only when updateQuestionText() puts them
 * into markup, so any other rich-text use has to escape them itself.
 */
#include "updatedescription.h"

#include "guardedxml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QRegularExpression>

namespace {

// Searches descendants at every depth, not just direct children. A missing element needs no check:
// item(0) is then a null node, whose element gives an empty text.
QString firstText(const QDomElement &root, const QString &name)
{
    return root.elementsByTagName(name).item(0).toElement().text();
}

} // namespace

UpdateDescription parseUpdateDescription(const QString &reply)
{
    UpdateDescription update;
    QDomDocument document;
    // A damaged reply, or one larger or deeper than a description ever is, gives nothing.
    if (!GuardedXml::setContent(&document, reply, GuardedXml::updateDescriptionBytes, nullptr))
        return update;
    const QDomElement root = document.documentElement();
    if (root.isNull())
        return update;
    update.lastVersion = root.attribute(QStringLiteral("lastVersion"));
    update.description = firstText(root, QStringLiteral("description"));
    update.date = firstText(root, QStringLiteral("date"));
    const QDomElement changes = root.elementsByTagName(QStringLiteral("changes")).item(0).toElement();
    if (!changes.isNull()) {
        const QDomNodeList items = changes.elementsByTagName(QStringLiteral("item"));
        for (int i = 0; i < items.size(); ++i)
            update.items << items.item(i).toElement().text();
    }
    return update;
}

int revisionNumber(const QString &revision)
{
    // Nine digits at most keep toInt() within int: "r999999999" fits, while a tenth digit gives
    // -1.
    static const QRegularExpression form(QStringLiteral("^r([0-9]{1,9})$"));
    const QRegularExpressionMatch match = form.match(revision);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool isNewerRevision(const QString &latest, const QString &own)
{
    const int latestNumber = revisionNumber(latest);
    // An own text that is no revision counts as -1, so every valid latest is newer: "r10401"
    // against "dev" compares 10401 > -1.
    return latestNumber >= 0 && latestNumber > revisionNumber(own);
}

QString updateQuestionText(const UpdateDescription &update, const QString &ownRevision, const QString &siteAddress)
{
    // Stays empty without items, so %5 adds no empty list. The items are escaped one by one here
    // because the finished list goes into arg() as markup.
    QString changes;
    if (!update.items.isEmpty()) {
        changes = QStringLiteral("<ul>");
        for (const QString &item : update.items)
            changes += QStringLiteral("<li>") + item.toHtmlEscaped() + QStringLiteral("</li>");
        changes += QStringLiteral("</ul>");
    }
    // One arg() call, so a "%1" inside a fetched text is not replaced again.
    return QStringLiteral("Your installed version of Quantivue is %1<b><br>An updated version (%2, from %3) is "
                          "available!</b><br><br>%4%5Open update site using following link ?:<br><a "
                          "href=\"%6\">%6</a>")
        .arg(ownRevision.toHtmlEscaped(), update.lastVersion.toHtmlEscaped(), update.date.toHtmlEscaped(),
             update.description.toHtmlEscaped(), changes, siteAddress.toHtmlEscaped());
}
