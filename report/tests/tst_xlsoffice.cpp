#include "excelexport.h"
#include "formatregistry.h"
#include "requiredprogram.h"
#include "xlsdocument.h"

#include <QtTest>

#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace XlsBook;

namespace {

// Three sheets with the texts, numbers, formats and merged area the export produces and more.
void buildWorkbook(XlsDocument& doc)
{
    doc.newWorkbook(3);
    FormatRegistry registry(doc);
    FontSpec boldFont;
    boldFont.weight = 700;
    CellStyle bold(&registry);
    bold.setFontIndex(registry.findOrAddFont(boldFont));
    CellStyle twoDecimals(&registry);
    twoDecimals.setFormatIndex(registry.findOrAddFormat(u"0.00"));
    CellStyle threeDecimals(&registry);
    threeDecimals.setFormatIndex(registry.findOrAddFormat(u"0.000"));

    XlsSheet* s = doc.sheet(0);
    s->cell(0, 0)->setString("NAME");
    bold.applyTo(*s->cell(0, 0));
    s->cell(0, 1)->setString("Gr\xF6\xDF" "e");
    s->cell(0, 2)->setWideString(u"\x0394\x03BB");
    s->cell(1, 0)->setRK((7u << 2) | 2u);
    s->cell(1, 1)->setDouble(12.5);
    twoDecimals.applyTo(*s->cell(1, 1));
    s->cell(1, 2)->setDouble(0.1);
    threeDecimals.applyTo(*s->cell(1, 2));
    s->cell(1, 3)->setDouble(6000.01);
    s->cell(3, 1)->mergedRows = 2;
    s->cell(3, 1)->mergedColumns = 3;
    doc.sheet(2)->cell(4, 2)->setDouble(3.125);
}

QStringList csvLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestXlsOffice : public QObject
{
    Q_OBJECT

private slots:
    void spreadsheetProgramReadsFormats();
    void gnumericReadsWithoutWarnings();
    void importsWorkbooksOfOfficePrograms_data();
    void importsWorkbooksOfOfficePrograms();
};

void TestXlsOffice::spreadsheetProgramReadsFormats()
{
    REQUIRE_PROGRAM(soffice, "soffice");
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    {
        XlsDocument doc;
        buildWorkbook(doc);
        QVERIFY(doc.saveAs(QFile::encodeName(path).toStdString()));
    }
    QProcess office;
    office.start(soffice, {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                           "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.path(), path});
    QVERIFY(office.waitForFinished(180000));
    const QStringList lines = csvLines(dir.filePath("book.csv"));
    QVERIFY2(lines.size() >= 2, office.readAllStandardError().constData());
    QCOMPARE(lines[0], QString::fromUtf8("NAME,Größe,Δλ,"));
    QCOMPARE(lines[1], QString("7,12.50,0.100,6000.01"));
}

void TestXlsOffice::gnumericReadsWithoutWarnings()
{
    REQUIRE_PROGRAM(ssconvert, "ssconvert");
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    {
        XlsDocument doc;
        buildWorkbook(doc);
        QVERIFY(doc.saveAs(QFile::encodeName(path).toStdString()));
    }
    QProcess gnumeric;
    gnumeric.setProcessEnvironment([&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        return env;
    }());
    // Values as their number formats show them.
    gnumeric.start(ssconvert, {"-T", "Gnumeric_stf:stf_assistant", "-O", "format=preserve separator=,", path,
                               dir.filePath("book.csv")});
    QVERIFY(gnumeric.waitForFinished(180000));
    const QString errors = QString::fromUtf8(gnumeric.readAllStandardError()).trimmed();
    QCOMPARE(gnumeric.exitCode(), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const QStringList lines = csvLines(dir.filePath("book.csv"));
    // The workbook opens on its first sheet.
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[0], QString::fromUtf8("NAME,Größe,Δλ,"));
    QCOMPARE(lines[1], QString("7,12.50,0.100,6000.01"));
}

void TestXlsOffice::importsWorkbooksOfOfficePrograms_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("LibreOffice") << "soffice";
    QTest::newRow("Gnumeric") << "ssconvert";
}

void TestXlsOffice::importsWorkbooksOfOfficePrograms()
{
    QFETCH(QString, program);
    REQUIRE_PROGRAM(executable, program);
    QTemporaryDir dir;
    const QString csv = dir.filePath("table.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("name,12.5,42\n\u0394 x,0.1,-7\n").toUtf8());
    file.close();
    const QString xls = dir.filePath("table.xls");
    QProcess convert;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    convert.setProcessEnvironment(env);
    if (program == "soffice")
        convert.start(executable, {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                                   "--infilter=CSV:44,34,76", "--convert-to", "xls", "--outdir", dir.path(), csv});
    else
        convert.start(executable, {"-T", "Gnumeric_Excel:excel_biff8", csv, xls});
    QVERIFY(convert.waitForFinished(180000));
    QVERIFY2(QFile::exists(xls), convert.readAllStandardError().constData());

    XlsDocument doc;
    QVERIFY(doc.load(QFile::encodeName(xls).toStdString()));
    QStandardItemModel model;
    QVERIFY(ExcelExport::fillModel(model, doc));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 3);
    const QStringList expected{"name", "12.5", "42", QString::fromUtf8("\u0394 x"), "0.1", "-7"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(model.item(i / 3, i % 3)->text(), expected[i]);
}

QTEST_GUILESS_MAIN(TestXlsOffice)
#include "tst_xlsoffice.moc"
