#pragma once

#include <QString>
#include <QStringList>

// What the update site says about the latest release. Everything here is fetched text: it is
// shown escaped and never run.
struct UpdateDescription
{
    QString lastVersion; // "r10401"; the root element's attribute
    QString description;
    QString date;
    QStringList items; // the "item" elements of the first "changes" element
};

// Reads the XML description; a reply that is not XML gives an empty description.
UpdateDescription parseUpdateDescription(const QString &reply);

// The number of a revision text "rNNNNN", or -1 for any other text.
int revisionNumber(const QString &revision);

// True when latest names a revision later than own; texts that are no revision never are.
bool isNewerRevision(const QString &latest, const QString &own);

// The question offering the update, as rich text. The fetched texts are escaped, so the box's
// own markup is the only markup; the link is ours.
QString updateQuestionText(const UpdateDescription &update, const QString &ownRevision, const QString &siteAddress);
