/*
 * Builds a three-sheet workbook, saves it as a compound file and has Python read it back through
 * olefile and xlrd, which the interpreter at /usr/bin/python3 must provide. The olefile pass
 * compares the stored stream byte for byte with what the document builds. The xlrd pass prints
 * sheets, cells, fonts, formats and merges as JSON, which readWithXlrd parses and cellAt searches.
 * Numbers travel as the decimal text of their bit pattern, so they are compared exactly.
 */
#include "xlsbook/formatregistry.h"
#include "samplestyles.h"
#include "xlsbook/xlsdocument.h"

#include <QTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <bit>

using namespace XlsBook;

namespace {

// Reads a workbook with xlrd and prints what it sees as JSON.
const char* xlrdScript = R"PY(
import json, struct, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {"sheets": []}
for sh in book.sheets():
    cells = []
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fmt = book.format_map[xf.format_key].format_str
            value = str(struct.unpack('<Q', struct.pack('<d', cell.value))[0]) if cell.ctype == xlrd.XL_CELL_NUMBER else cell.value
            cells.append({"r": r, "c": c, "type": cell.ctype, "value": value,
                          "weight": font.weight, "format": fmt})
    out["sheets"].append({"name": sh.name, "rows": sh.nrows, "cols": sh.ncols,
                          "merged": [list(m) for m in sh.merged_cells], "cells": cells})
print(json.dumps(out))
)PY";

// If Python doesn't start or runs past 60 seconds, the result is an empty object and errors stays
// untouched, so the caller notices at its sheet count.
QJsonObject readWithXlrd(const QString& path, QString& errors)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", xlrdScript, path});
    if (!python.waitForFinished(60000))
        return {};
    errors = QString::fromUtf8(python.readAllStandardError());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A cell that isn't listed gives an empty object, whose fields read as "" or 0, so a comparison
// fails instead of crashing. The script leaves out empty and blank cells.
QJsonObject cellAt(const QJsonObject& sheet, int r, int c)
{
    for (const QJsonValue& v : sheet["cells"].toArray()) {
        const QJsonObject cell = v.toObject();
        if (cell["r"].toInt() == r && cell["c"].toInt() == c)
            return cell;
    }
    return {};
}

// The bit pattern of a double, as the script prints it.
QString hexOf(double v)
{
    // Base 10, to match Python's str(): 7.0 becomes "4619567317775286272". A JSON number would be
    // rounded to a double and lose the low bits.
    return QString::number(std::bit_cast<quint64>(v));
}

} // namespace

class TestXlsXlrd : public QObject
{
    Q_OBJECT

private slots:
    void xlrdReadsOurWorkbook();
};

void TestXlsXlrd::xlrdReadsOurWorkbook()
{
    XlsDocument doc;
    doc.newWorkbook(3);
    SampleStyles styles(doc);

    XlsSheet* s = styles.firstSheet(doc, u"\x0394\x03BB \x65E5");
    s->cell(1, 0)->setRK((7u << 2) | 2u);
    // In an RK value bit 1 marks an integer held in the upper 30 bits. The unsigned cast lets the
    // negative value be shifted as a plain bit pattern; an arithmetic shift right by 2 restores
    // -123456.
    s->cell(1, 1)->setRK((static_cast<std::uint32_t>(-123456) << 2) | 2u);
    s->cell(1, 2)->setDouble(12.5);
    styles.twoDecimals.applyTo(*s->cell(1, 2));
    s->cell(1, 3)->setDouble(0.1);
    styles.threeDecimals.applyTo(*s->cell(1, 3));
    s->cell(1, 4)->setDouble(6000.01);
    s->cell(1, 5)->setDouble(-1.5);
    s->cell(3, 1)->mergedRows = 2;
    s->cell(3, 1)->mergedColumns = 3;
    doc.sheet(2)->cell(40, 2)->setDouble(3.125);

    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    QVERIFY(doc.saveAs(QFile::encodeName(path).toStdString()));

    // The compound file holds exactly the stream we built.
    QProcess ole;
    ole.start("/usr/bin/python3", {"-c", "import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                                         "print(o.listdir()); sys.stdout.write(o.openstream('Workbook').read().hex())",
                                   path});
    QVERIFY(ole.waitForFinished(60000));
    // print() ends the listing with a newline and write() adds none after the hex text, so good
    // output splits into exactly two parts.
    const QList<QByteArray> oleLines = ole.readAllStandardOutput().split('\n');
    QCOMPARE(oleLines.size(), 2);
    QCOMPARE(oleLines[0], QByteArray("[['Workbook']]"));
    // Built after the save, so the comparison also needs the document to yield the same bytes
    // again.
    const Bytes stream = doc.buildStream();
    QCOMPARE(oleLines[1], QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())).toHex());

    QString errors;
    const QJsonObject book = readWithXlrd(path, errors);
    // A Python traceback ends up here and becomes the failure message, ahead of the less telling
    // sheet checks.
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[2].toObject()["name"].toString(), QString("Sheet3"));
    const QJsonObject first = sheets[0].toObject();
    QCOMPARE(first["name"].toString(), QString("Sheet1"));

    QCOMPARE(cellAt(first, 0, 0)["value"].toString(), QString("NAME"));
    QCOMPARE(cellAt(first, 0, 0)["weight"].toInt(), 700);
    QCOMPARE(cellAt(first, 0, 1)["value"].toString(), QString::fromUtf8("Größe"));
    QCOMPARE(cellAt(first, 0, 2)["value"].toString(), QString::fromUtf8("Δλ 日"));
    QCOMPARE(cellAt(first, 1, 0)["value"].toString(), hexOf(7));
    QCOMPARE(cellAt(first, 1, 1)["value"].toString(), hexOf(-123456));
    QCOMPARE(cellAt(first, 1, 2)["value"].toString(), hexOf(12.5));
    QCOMPARE(cellAt(first, 1, 2)["format"].toString(), QString("0.00"));
    QCOMPARE(cellAt(first, 1, 3)["value"].toString(), hexOf(0.1));
    QCOMPARE(cellAt(first, 1, 3)["format"].toString(), QString("0.000"));
    QCOMPARE(cellAt(first, 1, 4)["value"].toString(), hexOf(6000.01));
    QCOMPARE(cellAt(first, 1, 5)["value"].toString(), hexOf(-1.5));
    QCOMPARE(cellAt(first, 1, 5)["weight"].toInt(), 400);
    // xlrd lists first row, end row, first column, end column, with the ends exclusive: 3 + 2 = 5
    // and 1 + 3 = 4.
    QCOMPARE(first["merged"].toArray(), (QJsonArray{QJsonArray{3, 5, 1, 4}}));
    QCOMPARE(cellAt(sheets[2].toObject(), 40, 2)["value"].toString(), hexOf(3.125));
}

QTEST_GUILESS_MAIN(TestXlsXlrd)
#include "tst_xlsxlrd.moc"
