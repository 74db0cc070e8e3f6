/*
 * Exports results tables to .xls, imports workbooks into item models, and saves and reloads
 * XlsDocument files, all in temporary directories. Exports are read back by xlrd, Gnumeric or
 * LibreOffice, and imports are fed with files from xlwt, so that an error shared by our own reader
 * and writer does not cancel itself out. An exported sheet has the unit in row 0, the headings in
 * row 1 and the table from row 2 on, which is where the offsets of 2 in the checks come from. A
 * document keeps its file locked while it is open, so the tests close it or let it go out of scope
 * before they read the file again.
 */
#include "calibration.h"
#include "excelexport.h"
#include "officeprofile.h"
#include "requiredprogram.h"
#include "xlsbook/storagefile.h"
#include "xlsbook/xlsdocument.h"

#include <QTest>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace XlsBook;

namespace {

// Every cell as xlrd reads it: type, value, XF font weight and number format.
const char* xlrdScript = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheets = []
for sh in book.sheets():
    cells = []
    for r in range(sh.nrows):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            row.append({"type": cell.ctype, "value": cell.value,
                        "weight": book.font_list[xf.font_index].weight,
                        "format": book.format_map[xf.format_key].format_str})
        cells.append(row)
    sheets.append({"name": sh.name, "cells": cells})
print(json.dumps(sheets))
)PY";

// Workbooks written by xlwt, for the import.
const char* xlwtScript = R"PY(
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
first = book.add_sheet(sys.argv[2])
first.write(0, 0, "name")
first.write(0, 1, u"\u00b5m \u03a9")
first.write(1, 0, 42)
first.write(1, 1, 12.5)
first.write(1, 2, 1234567.0)
first.write(1, 3, 0.000125)
first.write(2, 0, True)
first.write(2, 1, xlwt.Formula("A2*2"))
first.write(2, 2, -7)
first.write(3, 3, "")
book.add_sheet("Sheet9").write(0, 0, "second")
book.save(sys.argv[1])
)PY";

// Runs a script with the arguments as sys.argv[1] onwards and parses what it prints as a JSON
// array. A script that prints nothing, such as xlwtScript, gives an empty array. Python's error
// output goes to errors, so a traceback appears in the message of the failing check.
QJsonArray runPython(const char* script, const QStringList& arguments, QString& errors)
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
    if (!python.waitForFinished(60000))
        return {};
    errors = QString::fromUtf8(python.readAllStandardError());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Makes a table of 11 columns. A null string leaves the cell without an item, and so does a row
// shorter than 11, while an empty string makes an item with empty text; the export has to cope
// with both.
void fillTable(QTableWidget& table, const QList<QStringList>& rows)
{
    table.setColumnCount(11);
    table.setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isNull())
                table.setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

} // namespace

class TestExcelExport : public QObject
{
    Q_OBJECT

private slots:
    void exportLayout();
    void exportedNumbersAreTheShownValues_data();
    void exportedNumbersAreTheShownValues();
    void generateExcelArguments();
    void exportRefusesWhatDoesNotFit_data();
    void exportRefusesWhatDoesNotFit();
    void emojiNamesReadBack_data();
    void emojiNamesReadBack();
    void importShowsValues_data();
    void importShowsValues();
    void importRefuses();
    void importRefusesSparseRange_data();
    void importRefusesSparseRange();
    void importOfOurWorkbook();
    void fileLoadAndSave();
    void saveKeepsFileMode_data();
    void saveKeepsFileMode();
    void failedSaveKeepsOldWorkbook_data();
    void failedSaveKeepsOldWorkbook();
};

void TestExcelExport::exportLayout()
{
    QTableWidget table;
    // The second column is left out of the workbook, so 11 table columns become 10. The first row
    // mixes the number forms: text from the * on is dropped, so 12.5*mm is 12.5 and 7* is 7, while
    // a lone * and x hold no number and become 0. The last row has no items beyond its name.
    fillTable(table, {{"Dist 1", "id", "12.5*mm", "*", "45.00", "3", "1e3", "7*", "x", "2.25", "9"},
                      {QString::fromUtf8("Kreis \u00e4"), "id", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
                      {QString::fromUtf8("\u0394 Winkel"), QString(), QString(), QString(), QString(), QString(),
                       QString(), QString(), QString(), QString(), QString()}});
    QTemporaryDir dir;
    const QString path = dir.filePath("results.xls");
    QVERIFY(ExcelExport::writeResultsWorkbook(table, QString::fromUtf8("\u00b5m"), ExcelExport::toPath(path)));

    QString errors;
    const QJsonArray sheets = runPython(xlrdScript, {path}, errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    QCOMPARE(sheet["name"].toString(), QString("Sheet1"));
    const QJsonArray cells = sheet["cells"].toArray();
    // The unit, the headings and three table rows.
    QCOMPARE(cells.size(), 5);
    auto at = [&](int r, int c) { return cells[r].toArray()[c].toObject(); };
    QCOMPARE(at(0, 0)["value"].toString(), QString::fromUtf8("\u00b5m"));
    QCOMPARE(at(0, 0)["weight"].toInt(), 700);
    const QStringList headers{"NAME", "DISTANCE1", "DISTANCE2", "ANGLE1", "ANGLE2", "AREA", "PERIMETER",
                              "RADIUS1", "RADIUS2", "CUSTOM"};
    for (int c = 0; c < 10; ++c) {
        QCOMPARE(at(1, c)["value"].toString(), headers[c]);
        QCOMPARE(at(1, c)["weight"].toInt(), 700);
    }
    QCOMPARE(at(2, 0)["value"].toString(), QString("Dist 1"));
    // The values expected in sheet columns 1 to 9, hence k + 1 below; 1e3 is read as 1000.
    const QList<double> numbers{12.5, 0, 45, 3, 1000, 7, 0, 2.25, 9};
    for (int k = 0; k < 9; ++k) {
        QCOMPARE(at(2, k + 1)["value"].toDouble(), numbers[k]);
        QCOMPARE(at(2, k + 1)["format"].toString(), QString("0.00"));
        // 400 is the normal weight, so this shows that the bold of the headings does not spread to
        // the numbers.
        QCOMPARE(at(2, k + 1)["weight"].toInt(), 400);
    }
    QCOMPARE(at(3, 0)["value"].toString(), QString::fromUtf8("Kreis \u00e4"));
    QCOMPARE(at(4, 0)["value"].toString(), QString::fromUtf8("\u0394 Winkel"));
    // The table has no item here, and the export still writes a number, 0.
    QCOMPARE(at(4, 9)["value"].toDouble(), 0.0);

    // An empty results table: the unit and the heading row only.
    QTableWidget empty;
    // Exports over the workbook of the first half, so a count of 2 also shows that none of the
    // earlier rows remain.
    fillTable(empty, {});
    QVERIFY(ExcelExport::writeResultsWorkbook(empty, "mm", ExcelExport::toPath(path)));
    QCOMPARE(runPython(xlrdScript, {path}, errors)[0].toObject()["cells"].toArray().size(), 2);
}

void TestExcelExport::exportedNumbersAreTheShownValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << "12.35";
    QTest::newRow("negative") << "-0.07";
    QTest::newRow("negative zero") << "-0";
    QTest::newRow("integer") << "1250";
    QTest::newRow("tie in binary") << "0.30000000000000004";
    QTest::newRow("more digits than a double") << "123456789.98765432123456789";
    QTest::newRow("tiny") << "0.000000000000000000000000000000000000000000000000000000012";
    QTest::newRow("huge") << "98765432109876543210987654321098765432109876543210";
    QTest::newRow("exponent") << "1.5e3";
    QTest::newRow("leading point") << ".5";
    QTest::newRow("trailing point") << "7.";
    QTest::newRow("plus sign") << "+4.25";
    QTest::newRow("spaces around") << " 2.5 ";
    // This case and the three after it are not numbers in the locale-free parse, which gives 0 for
    // them; the export must write the same 0.
    QTest::newRow("comma") << "12,5";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("minus only") << "-";
    QTest::newRow("empty") << "";
}

// The exported number is the value of the text shown, as the locale-free parse reads it,
// checked by xlrd to the last bit.
void TestExcelExport::exportedNumbersAreTheShownValues()
{
    QFETCH(QString, text);
    QTableWidget table;
    // The first number carries a unit after a *, the others are the bare text, so both forms have
    // to end in the same value.
    fillTable(table, {{"name", "id", text + "*mm", text, text, text, text, text, text, text, text}});
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.xls");
    QVERIFY(ExcelExport::writeResultsWorkbook(table, "mm", ExcelExport::toPath(path)));
    QString errors;
    const QJsonArray sheets = runPython(xlrdScript, {path}, errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const QJsonArray row = sheets[0].toObject()["cells"].toArray()[2].toArray();
    // Computed from the text at run time, not typed in as a literal, so the table of cases needs
    // no second column. Text that does not parse gives 0.
    const double expected = QStringView(text).toDouble();
    for (int k = 0; k < 9; ++k) {
        const double value = row[k + 1].toObject()["value"].toDouble();
        // Compared with == because a tolerance would hide an error in the last bit; 0 and -0 count
        // as equal. The message prints 17 significant digits, enough to tell any two doubles
        // apart.
        QVERIFY2(value == expected,
                 qPrintable(QString("column %1: %2, expected %3").arg(k + 1).arg(value, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }
}

void TestExcelExport::generateExcelArguments()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("results.xls");
    QTableWidget table;
    // Only three cells have items. The 7 stands in the column that is not exported, so 2.5 lands
    // in sheet column 1, and the missing cells become 0, as the import below shows.
    fillTable(table, {{"Line 1", "7", "2.5*mm"}});
    Calibration calibration(Calibration::DesktopMetrics{});
    calibration.calibrationUnitName = QString::fromUtf8("\u00b5m");
    QVERIFY(!generateExcel(nullptr, &calibration, path));
    QVERIFY(!generateExcel(&table, nullptr, path));
    // Null arguments must be turned down before a file is created.
    QVERIFY(!QFile::exists(path));
    QVERIFY(generateExcel(&table, &calibration, path));
    // A file that cannot be written is reported.
    QVERIFY(!generateExcel(&table, &calibration, dir.filePath("missing/results.xls")));

    QStandardItemModel model;
    QTableView view;
    view.setModel(&model);
    QVERIFY(readExcel(&view, path));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 10);
    // The unit in the first cell comes from the calibration, not from the text after the * in the
    // table.
    QCOMPARE(model.item(0, 0)->text(), QString::fromUtf8("\u00b5m"));
    QCOMPARE(model.item(1, 9)->text(), QString("CUSTOM"));
    QCOMPARE(model.item(2, 0)->text(), QString("Line 1"));
    QCOMPARE(model.item(2, 1)->text(), QString("2.5"));
    QCOMPARE(model.item(2, 9)->text(), QString("0"));
}

void TestExcelExport::exportRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("tooLarge");
    QTest::addColumn<qsizetype>("size");
    // An .xls sheet has 65,536 rows and the unit and headings take two, so 65,534 table rows just
    // fit. The size reported for one more is the number of table rows, 65,535, without those two.
    QTest::newRow("most rows") << 65534 << 5 << true << int(ExcelExport::TooLarge::Nothing) << qsizetype(0);
    QTest::newRow("one row too many") << 65535 << 5 << false << int(ExcelExport::TooLarge::Rows) << qsizetype(65535);
    // 32,767 characters is the most a cell of this format holds. The casts in these rows are
    // needed because a value has to match the type of its column exactly.
    QTest::newRow("longest text") << 1 << 32767 << true << int(ExcelExport::TooLarge::Nothing) << qsizetype(0);
    QTest::newRow("text too long") << 1 << 32768 << false << int(ExcelExport::TooLarge::Name) << qsizetype(32768);
}

void TestExcelExport::exportRefusesWhatDoesNotFit()
{
    QFETCH(int, rows);
    QFETCH(int, nameLength);
    QFETCH(bool, written);
    QFETCH(int, tooLarge);
    QFETCH(qsizetype, size);
    QTableWidget table(rows, 11);
    // The name goes into the last row, so the row reported for a text that is too long is rows -
    // 1, which is 0 in that case.
    table.setItem(rows - 1, 0, new QTableWidgetItem(QString(nameLength, 'n')));
    // What the export refuses, for the operator's message.
    const ExcelExport::TooLarge refused = ExcelExport::tooLarge(table, "mm");
    QCOMPARE(int(refused.kind), tooLarge);
    QCOMPARE(refused.size, size);
    // Only a refused name has a row to point to; otherwise the row is -1.
    QCOMPARE(refused.row, tooLarge == ExcelExport::TooLarge::Name ? rows - 1 : -1);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xls");
    QCOMPARE(ExcelExport::writeResultsWorkbook(table, "mm", ExcelExport::toPath(path)), written);
    // A refused export must not leave a file behind.
    QCOMPARE(QFile::exists(path), written);
    // A missing folder is reported, not passed over.
    if (rows == 1 && written)
        QVERIFY(!ExcelExport::writeResultsWorkbook(table, "mm", ExcelExport::toPath(dir.filePath("no/such/x.xls"))));
}

void TestExcelExport::emojiNamesReadBack_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("python3-xlrd") << "python3";
    QTest::newRow("gnumeric") << "ssconvert";
    QTest::newRow("LibreOffice") << "soffice";
}

// Names with characters beyond 16 bits fill the shared strings over 20 records. Their lengths
// put record ends before, inside and after surrogate pairs, with an even and an odd number of
// bytes left, and inside the continued part of two long names.
void TestExcelExport::emojiNamesReadBack()
{
    QFETCH(QString, reader);
    QStringList names;
    // Each face and each fish takes two 16-bit units, and the zero to two leading omegas shift
    // them. Name 7, for example, is one omega, a face, one CJK character, a fish and the digit 7:
    // 1 + 2 + 1 + 2 + 1 = 7 units. The trailing number keeps the names distinct, so that each
    // needs its own entry in the shared strings.
    for (int j = 0; j < 6000; ++j) {
        const char32_t face = char32_t(0x1F600 + j % 80);
        names << QString(j % 3, QChar(0x03A9)) + QString::fromUcs4(&face, 1) + QChar(0x70B9)
                     + QString::fromUtf8("\U0001F41F") + QString::number(j);
    }
    // 4,500 fish are 9,000 units or 18,000 bytes, more than twice the 8,224 bytes a record can
    // hold, so the text runs on over several records. The second long name adds an omega to make
    // the number of units odd.
    names.insert(0, QString::fromUtf8("\U0001F41F").repeated(4500));
    names.insert(3000, QString::fromUtf8("\U0001F41F").repeated(4500) + QChar(0x03A9));
    QTableWidget table;
    table.setColumnCount(11);
    table.setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r)
        table.setItem(r, 0, new QTableWidgetItem(names[r]));
    QTemporaryDir dir;
    const QString path = dir.filePath("names.xls");
    QVERIFY(ExcelExport::writeResultsWorkbook(table, "mm", ExcelExport::toPath(path)));

    QStringList read;
    if (reader == "python3") {
        QProcess python;
        // Skips the unit and the heading, so that the list starts with the first name.
        python.start("/usr/bin/python3", {"-c", "import json, sys, xlrd\n"
                                                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                "sys.stdout.write(json.dumps(s.col_values(0)[2:]))\n",
                                          path});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        for (const QJsonValue& v : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
            read << v.toString();
    } else {
        REQUIRE_PROGRAM(executable, reader);
        QProcess convert;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the converter's home at the temporary directory, so that files it keeps per user
        // go there and are removed with it.
        env.insert("HOME", dir.path());
        convert.setProcessEnvironment(env);
        if (reader == "soffice")
            convert.start(executable,
                          {sharedOfficeProfile(), "--headless", "--convert-to",
                           "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.path(), path});
        else
            convert.start(executable, {"-T", "Gnumeric_stf:stf_assistant", "-O", "separator=, charset=UTF-8", path,
                                       dir.filePath("names.csv")});
        // Both converters write names.csv into the temporary directory, so the code from here on
        // serves either of them.
        QVERIFY(convert.waitForFinished(180000));
        QFile csv(dir.filePath("names.csv"));
        QVERIFY2(csv.open(QIODevice::ReadOnly), convert.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
        for (qsizetype i = 2; i < lines.size(); ++i)
            read << lines[i].section(',', 0, 0);
    }
    // Has to come before the loop, which indexes read with the positions of names.
    QCOMPARE(read.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY2(read[i] == names[i], qPrintable(QString("row %1").arg(i + 2)));
}

void TestExcelExport::importShowsValues_data()
{
    QTest::addColumn<QString>("firstSheet");
    // Both cases expect the same cells: the first sheet is read whether or not it is called
    // Sheet1. The text second on Sheet9 must not show up.
    QTest::newRow("sheet named Sheet1") << "Sheet1";
    QTest::newRow("first sheet otherwise") << "Data";
}

void TestExcelExport::importShowsValues()
{
    QFETCH(QString, firstSheet);
    QTemporaryDir dir;
    const QString path = dir.filePath("xlwt.xls");
    QString errors;
    runPython(xlwtScript, {path, firstSheet}, errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    QStandardItemModel model;
    QTableView view;
    view.setModel(&model);
    // Taken before the import, so that it can be compared with the selection model the view has
    // afterwards.
    QItemSelectionModel* selection = view.selectionModel();
    QVERIFY(readExcel(&view, path));
    // The row holding only an empty text is not part of the used range.
    QCOMPARE(model.rowCount(), 3);
    // The value 0.000125 in column 3 makes the range four columns wide; the empty text in row 3
    // adds nothing to it.
    QCOMPARE(model.columnCount(), 4);
    // The view shows the caller's model again, through the selection model the caller knows.
    QCOMPARE(view.model(), &model);
    QCOMPARE(view.selectionModel(), selection);
    QCOMPARE(view.verticalHeader()->count(), 3);
    QCOMPARE(view.horizontalHeader()->count(), 4);
    view.selectRow(1);
    QVERIFY(selection->isRowSelected(1));
    // Stands for a cell without an item, so that a missing value fails as a text comparison and
    // not on a null pointer.
    auto text = [&](int r, int c) { QStandardItem* item = model.item(r, c); return item ? item->text() : QString("<none>"); };
    QCOMPARE(text(0, 0), QString("name"));
    QCOMPARE(text(0, 1), QString::fromUtf8("\u00b5m \u03a9"));
    QCOMPARE(text(1, 0), QString("42"));
    QCOMPARE(text(1, 1), QString("12.5"));
    QCOMPARE(text(1, 2), QString("1234567"));
    QCOMPARE(text(1, 3), QString("0.000125"));
    // The boolean True arrives as 1.
    QCOMPARE(text(2, 0), QString("1"));
    // A formula cell is left without an item.
    QCOMPARE(text(2, 1), QString("<none>"));
    QCOMPARE(text(2, 2), QString("-7"));
}

void TestExcelExport::importRefuses()
{
    QTemporaryDir dir;
    QStandardItemModel model(2, 2);
    QTableView view;
    view.setModel(&model);
    QVERIFY(!readExcel(&view, dir.filePath("missing.xls")));

    // A compound file without the stream "Workbook".
    const QString other = dir.filePath("other.xls");
    {
        // The inner block ends the life of the file object, which releases the file before
        // readExcel opens it.
        StorageFile file;
        QVERIFY(file.create(ExcelExport::toPath(other)));
        QCOMPARE(file.makeStream(u"Book"), StorageResult::Success);
    }
    QVERIFY(!readExcel(&view, other));

    // Not a compound file at all.
    const QString text = dir.filePath("text.xls");
    QFile plain(text);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("NAME;DISTANCE1\n");
    plain.close();
    QVERIFY(!readExcel(&view, text));
    // Three refused files later the model still has its two rows: a failed import does not clear
    // what the view shows.
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(!readExcel(nullptr, text));
}

void TestExcelExport::importRefusesSparseRange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("imported");
    // 16.7 million slots for two cells.
    QTest::newRow("last row and column") << 65535 << 255 << false;
    // 65,536 slots: small enough whatever the cells.
    QTest::newRow("last row, first column") << 65535 << 0 << true;
}

void TestExcelExport::importRefusesSparseRange()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, imported);
    QTemporaryDir dir;
    const QString path = dir.filePath("sparse.xls");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import sys, xlwt\n"
                                            "b = xlwt.Workbook(); s = b.add_sheet('Sheet1')\n"
                                            "s.write(0, 0, 'first'); s.write(int(sys.argv[2]), int(sys.argv[3]), 1.5)\n"
                                            "b.save(sys.argv[1])\n",
                                      path, QString::number(row), QString::number(column)});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    QStandardItemModel model(2, 2);
    // Marks the old content, so that a refused import can be told from one that emptied the model
    // and set it to the same size.
    model.setItem(1, 1, new QStandardItem("before"));
    QTableView view;
    view.setModel(&model);
    QCOMPARE(readExcel(&view, path), imported);
    if (imported) {
        // The other cell is at row 0 and column 0, so the range starts there and its size is the
        // last index plus one.
        QCOMPARE(model.rowCount(), row + 1);
        QCOMPARE(model.columnCount(), column + 1);
        QCOMPARE(model.item(row, column)->text(), QString("1.5"));
    } else {
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.item(1, 1)->text(), QString("before"));
    }
}

void TestExcelExport::importOfOurWorkbook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ours.xls");
    {
        XlsDocument doc;
        doc.newWorkbook(2);
        XlsSheet* s = doc.sheet(0);
        s->cell(0, 0)->setDouble(12.5);
        s->cell(0, 1)->setDouble(1234567.0);
        // An RK value keeps a number in its upper 30 bits; bit 1 marks it as an integer and bit 0,
        // clear here, would divide it by 100. 42 is stored as 42 * 4 + 2 = 170 and has to be read
        // back as 42.
        s->cell(0, 2)->setRK((42u << 2) | 2u);
        s->cell(1, 0)->setWideString(u"\x03B1\x03B2");
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // e would become part of it.
        s->cell(1, 1)->setString("Stra\xDF" "e");
        QVERIFY(doc.saveAs(ExcelExport::toPath(path)));
        // The document holds its file exclusively until it goes.
        QStandardItemModel model;
        QTableView view;
        view.setModel(&model);
        QVERIFY(!readExcel(&view, path));
    }

    QStandardItemModel model;
    QTableView view;
    view.setModel(&model);
    QVERIFY(readExcel(&view, path));
    QCOMPARE(model.item(0, 0)->text(), QString("12.5"));
    // A cell stored as a double is shown with six significant digits. importShowsValues gets
    // 1234567 in full for the same number, because xlwt stores whole numbers of this size as RK
    // integers.
    QCOMPARE(model.item(0, 1)->text(), QString("1.23457e+06"));
    QCOMPARE(model.item(0, 2)->text(), QString("42"));
    QCOMPARE(model.item(1, 0)->text(), QString::fromUtf8("\u03b1\u03b2"));
    QCOMPARE(model.item(1, 1)->text(), QString::fromUtf8("Stra\u00dfe"));
    // This cell was never written, and the import makes no item for it.
    QVERIFY(!model.item(1, 2));
}

void TestExcelExport::fileLoadAndSave()
{
    QTemporaryDir dir;
    const std::filesystem::path path = ExcelExport::toPath(dir.filePath("book.xls"));
    {
        XlsDocument doc;
        // A document that has neither a workbook nor a file yet has nothing to save into.
        QVERIFY(!doc.save());
        doc.newWorkbook(2);
        doc.sheet(1)->cell(3, 2)->setString("kept");
        QVERIFY(doc.saveAs(path));
        // Saving a shorter content into the open file leaves nothing stale behind.
        doc.sheet(1)->cell(3, 2)->setString("");
        QVERIFY(doc.save());
    }
    // Loading must work on a file that its owner may only read.
    QFile::setPermissions(QString::fromStdString(path.string()), QFile::ReadOwner | QFile::ReadGroup);
    XlsDocument back;
    QVERIFY(back.load(path));
    QCOMPARE(back.sheetCount(), 2);
    // The text was in row 3, so a count of 1 and an empty string table show that neither the cell
    // nor its text came back.
    QCOMPARE(back.sheet(1)->totalRows(), 1);
    QCOMPARE(back.workbook.stringTable.strings.size(), std::size_t(0));

    // A save into a missing folder fails and makes nothing.
    XlsDocument other;
    other.newWorkbook(1);
    QVERIFY(!other.saveAs(ExcelExport::toPath(dir.filePath("missing/book.xls"))));
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

void TestExcelExport::saveKeepsFileMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group writes") << 0660;
    // Saving has to succeed even though the old file does not permit writing, and the new file has
    // to be read-only again.
    QTest::newRow("read-only") << 0444;
}

void TestExcelExport::saveKeepsFileMode()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("book.xls"));
    QFile old(QString::fromLocal8Bit(path));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Set only after the old content is written, and with chmod so that the umask has no say in
    // the result.
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);

    XlsDocument doc;
    doc.newWorkbook(1);
    doc.sheet(0)->cell(0, 0)->setString("new");
    QVERIFY(doc.saveAs(path.toStdString()));
    struct stat st {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits, including
    // set-user-ID, set-group-ID and sticky.
    QCOMPARE(int(st.st_mode & 07777), mode);
    // The document holds the file exclusively, so it has to let go before a second document can
    // load it.
    doc.file->close();
    XlsDocument back;
    QVERIFY(back.load(path.toStdString()));
    QCOMPARE(QString::fromStdString(back.sheet(0)->cellAt(0, 0)->narrowText()), QString("new"));
}

void TestExcelExport::failedSaveKeepsOldWorkbook_data()
{
    QTest::addColumn<bool>("intoOpenFile");
    QTest::newRow("save as") << false;
    QTest::newRow("save into the open file") << true;
}

// The new workbook outgrows a file-size limit while being written: the save fails and the old
// file keeps every byte.
void TestExcelExport::failedSaveKeepsOldWorkbook()
{
    QFETCH(bool, intoOpenFile);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    XlsDocument doc;
    doc.newWorkbook(1);
    doc.sheet(0)->cell(0, 0)->setString("old");
    QVERIFY(doc.saveAs(ExcelExport::toPath(path)));
    // The save-as case starts without an open file; the other case keeps it open, so that save()
    // writes into the very file that must survive.
    if (!intoOpenFile)
        doc.file->close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Keeps the old workbook well below the 64 KiB limit set later, so that only the new content
    // can run into it.
    QVERIFY(before.size() < 16 * 1024);

    // 20,000 numbers take at least 80,000 bytes even at four bytes each, which is more than the
    // limit of 65,536. They start in row 1 and leave the text old in row 0.
    for (int r = 0; r < 2000; ++r)
        for (int c = 0; c < 10; ++c)
            doc.sheet(0)->cell(r + 1, c)->setDouble(r * 0.37 + c);
    // Writes past the limit fail with EFBIG instead of ending the process.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    QCOMPARE(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit saved = limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    limit.rlim_cur = 64 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked only after the limit and the signal handler are restored: a
    // failing QVERIFY returns at once and would leave both changed for the tests that follow.
    const bool written = intoOpenFile ? doc.save() : doc.saveAs(ExcelExport::toPath(path));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    QVERIFY(!written);

    doc.file->close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xls"});
    XlsDocument back;
    QVERIFY(back.load(ExcelExport::toPath(path)));
    // One row is the old workbook; the new one would have 2,001.
    QCOMPARE(back.sheet(0)->totalRows(), 1);
}

// Creates the application object the table widgets need and runs the private slots. The moc file
// has to be included after the class, since it defines the meta-object of a class that only this
// source declares.
QTEST_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
