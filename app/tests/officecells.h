#pragma once

#include "officeprofile.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// One cell as LibreOffice read it from a delimited text.
struct OfficeCell
{
    QString type; // office:value-type: "string", "float", ...
    QString text;
    QString formula; // empty unless the cell became a formula
};

// The text of the cell the reader stands at, its paragraphs joined by line feeds, its tabs and
// runs of spaces as they are; the reader is left at the cell's end.
inline QString cellText(QXmlStreamReader &xml)
{
    QString text;
    int paragraphs = 0;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.qualifiedName() == QLatin1String("text:p") && paragraphs++ > 0)
                text += QLatin1Char('\n');
            else if (xml.qualifiedName() == QLatin1String("text:tab"))
                text += QLatin1Char('\t');
            else if (xml.qualifiedName() == QLatin1String("text:line-break"))
                text += QLatin1Char('\n');
            else if (xml.qualifiedName() == QLatin1String("text:s"))
                text += QString(qMax(1, xml.attributes().value(QLatin1String("text:c")).toInt()), QLatin1Char(' '));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 1)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// Reads a delimited text with LibreOffice headless, formulas evaluated (as a spreadsheet that opens
// the file would), and returns its cells row by row from the flat document it converts to, written
// in workDir. An empty list, with why set, when LibreOffice is missing (scripts/setup.sh installs
// it) or failed. The conversions share the test program's profile, so they run one at a time.
inline QList<QList<OfficeCell>> officeCells(const QString &textPath, QChar separator, const QString &workDir,
                                            QString *why)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *why = QStringLiteral("soffice is not installed (scripts/setup.sh installs it)");
        return {};
    }
    // Separator, quote, UTF-8, from line 1, standard columns, default language, quoted fields as
    // text off, special numbers detected, ..., evaluate formulas on.
    const QString filter = QStringLiteral("CSV:%1,34,76,1,,0,false,true,false,false,false,-1,true")
                               .arg(int(separator.unicode()));
    QProcess p;
    p.start(soffice,
            {sharedOfficeProfile(), QStringLiteral("--headless"), QStringLiteral("--infilter=") + filter,
             QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"),
             workDir + QStringLiteral("/fods"), textPath});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *why = QStringLiteral("soffice failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    const QString base = textPath.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    QFile file(workDir + QStringLiteral("/fods/") + base + QStringLiteral(".fods"));
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("soffice wrote no ") + file.fileName();
        return {};
    }
    QList<QList<OfficeCell>> rows;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.qualifiedName() == QLatin1String("table:table-row")) {
            rows.append(QList<OfficeCell>());
        } else if (xml.qualifiedName() == QLatin1String("table:table-cell") && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            OfficeCell cell{a.value(QLatin1String("office:value-type")).toString(), QString(),
                            a.value(QLatin1String("table:formula")).toString()};
            cell.text = cellText(xml);
            const int repeated = qMax(1, a.value(QLatin1String("table:number-columns-repeated")).toInt());
            for (int i = 0; i < qMin(repeated, 64); ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

// The formulas among the cells read: none when every cell stayed a value.
inline QStringList formulasOf(const QList<QList<OfficeCell>> &rows)
{
    QStringList formulas;
    for (const QList<OfficeCell> &row : rows)
        for (const OfficeCell &cell : row)
            if (!cell.formula.isEmpty())
                formulas << cell.formula;
    return formulas;
}
