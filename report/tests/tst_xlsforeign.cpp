/*
 * Checks that XlsDocument reads a workbook made by other software: a Python script writes it with
 * xlwt, and what xlrd reads from it serves as the expected result. The script hands back one JSON
 * object on standard output, with the raw stream in hex and the name, cells and merged areas of
 * each sheet. The test feeds the stream to loadStream and walks the JSON sheet by sheet. Python 3
 * with xlwt, xlrd and olefile has to be installed, or the test fails.
 */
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

// Writes a workbook with xlwt, then prints the stream "Workbook" (via olefile, hex)
// and every cell as xlrd reads it.
const char* xlwtScript = R"PY(
import json, struct, sys, xlwt, xlrd, olefile
path = sys.argv[1]
book = xlwt.Workbook(encoding="utf-8")
one = book.add_sheet("Sheet1")
one.write(0, 0, "text")
one.write(0, 1, u"Gr\u00f6\u00dfe")
one.write(0, 2, u"\u65e5\u672c\u8a9e")
one.write(1, 0, 42)
one.write(1, 1, 12.5)
one.write(1, 2, 1234567.0)
one.write(1, 3, -0.001)
one.write(2, 0, True)
one.write(2, 1, xlwt.Formula("B2*2"))
one.write(2, 2, 0.1, xlwt.easyxf(num_format_str="0.000"))
for c in range(5):
    one.write(3, c, c * 1000000)
one.write_merge(5, 6, 1, 3, "merged")
one.write(70, 7, "far")
other = book.add_sheet(u"Zw\u00f6lf")
other.write(0, 0, 7)
book.save(path)
ole = olefile.OleFileIO(path)
stream = ole.openstream("Workbook").read()
rb = xlrd.open_workbook(path, formatting_info=True)
sheets = []
for sh in rb.sheets():
    cells = []
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_BOOLEAN):
                value = str(struct.unpack('<Q', struct.pack('<d', float(cell.value)))[0])
            else:
                value = cell.value
            cells.append({"r": r, "c": c, "type": cell.ctype, "value": value})
    sheets.append({"name": sh.name, "merged": [list(m) for m in sh.merged_cells], "cells": cells})
print(json.dumps({"stream": stream.hex(), "sheets": sheets}))
)PY";

} // namespace

class TestXlsForeign : public QObject
{
    Q_OBJECT

private slots:
    void readsWorkbookOfXlwt();
};

void TestXlsForeign::readsWorkbookOfXlwt()
{
    QTemporaryDir dir;
    QProcess python;
    // With -c the script text is itself an argument, and the path after it becomes sys.argv[1].
    python.start("/usr/bin/python3", {"-c", xlwtScript, dir.filePath("xlwt.xls")});
    // False when Python can't be started or runs longer than 60 seconds. The output is complete
    // only after this wait.
    QVERIFY(python.waitForFinished(60000));
    const QByteArray errors = python.readAllStandardError();
    QVERIFY2(python.exitCode() == 0, errors.constData());
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QByteArray raw = QByteArray::fromHex(result["stream"].toString().toLatin1());
    QVERIFY(!raw.isEmpty());

    XlsDocument doc;
    QVERIFY(doc.loadStream(Bytes(raw.begin(), raw.end())));
    const QJsonArray sheets = result["sheets"].toArray();
    QCOMPARE(doc.sheetCount(), int(sheets.size()));
    for (int i = 0; i < sheets.size(); ++i) {
        const QJsonObject sheet = sheets[i].toObject();
        QCOMPARE(QString::fromStdU16String(doc.sheetName(i)), sheet["name"].toString());
        XlsSheet* s = doc.sheet(i);
        for (const QJsonValue& v : sheet["cells"].toArray()) {
            const QJsonObject cell = v.toObject();
            const int r = cell["r"].toInt();
            const int c = cell["c"].toInt();
            // The script leaves out what xlrd calls empty or blank, so a cell listed in the JSON
            // has to exist here.
            const XlsCell* x = s->cellAt(r, c);
            QVERIFY2(x, qPrintable(QString("cell %1,%2").arg(r).arg(c)));
            switch (cell["type"].toInt()) {
            case 1: {  // text
                const QString text = x->getType() == WideString
                                         ? QString::fromStdU16String(x->wideTextValue())
                                         : QString::fromLatin1(x->narrowText());
                QCOMPARE(text, cell["value"].toString());
                break;
            }
            case 2:    // number
            case 4: {  // boolean
                QVERIFY(x->getType() == Integer || x->getType() == Double || x->getType() == Formula);
                // Doubles are compared by their 64 bits, so 0.1 has to match without any rounding.
                // The bits travel as a decimal string because a JSON number held as a double can't
                // carry every 64-bit integer. A boolean takes the same path: True is expected as
                // 1.0.
                QCOMPARE(QString::number(std::bit_cast<quint64>(x->getDouble())), cell["value"].toString());
                break;
            }
            case 5:  // error
                QCOMPARE(x->getType(), Empty);
                break;
            default:
                break;
            }
        }
        QJsonArray merged;
        for (int r = 0; r < s->totalRows(); ++r)
            for (int c = 0; c < s->totalColumns(); ++c) {
                const XlsCell* x = s->cellAt(r, c);
                // xlrd gives a merged area as first row, row past the end, first column, column
                // past the end. write_merge(5, 6, 1, 3) is thus [5, 7, 1, 4], which the cell at
                // 5,1 yields with 2 merged rows and 3 merged columns.
                if (x->mergedRows > 1 || x->mergedColumns > 1)
                    merged.append(QJsonArray{r, r + x->mergedRows, c, c + x->mergedColumns});
            }
        QCOMPARE(merged, sheet["merged"].toArray());
    }
    // The loop above would also accept a plain number or text here, so the type of the cell
    // written as B2*2 is checked separately.
    QCOMPARE(doc.sheet(0)->cellAt(2, 1)->getType(), Formula);
}

QTEST_GUILESS_MAIN(TestXlsForeign)
#include "tst_xlsforeign.moc"
