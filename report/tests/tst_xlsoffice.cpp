/*
 * Exchanges workbooks with LibreOffice and Gnumeric in both directions. For reading,
 * buildWorkbook's file is converted to CSV by each program and the first two lines are compared;
 * for writing, each program turns a small CSV table into an xls file that XlsDocument loads and
 * ExcelExport puts into a model. initTestCase starts the four conversions through startIn, which
 * files them in m_conversions under a key such as "read soffice". A test passes the same key to
 * finished, so the keys in both places have to agree.
 */
#include "excelexport.h"
#include "officeprofile.h"
#include "xlsbook/formatregistry.h"
#include "requiredprogram.h"
#include "samplestyles.h"
#include "xlsbook/xlsdocument.h"

#include <QTest>

#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

using namespace XlsBook;

namespace {

// Three sheets with the texts, numbers, formats and merged area the export produces and more.
void buildWorkbook(XlsDocument& doc)
{
    doc.newWorkbook(3);
    SampleStyles styles(doc);

    XlsSheet* s = styles.firstSheet(doc, u"\x0394\x03BB");
    // An RK number keeps an integer in its upper 30 bits, and bit 1 marks it as an integer: 7
    // becomes 7 * 4 + 2 = 30.
    s->cell(1, 0)->setRK((7u << 2) | 2u);
    s->cell(1, 1)->setDouble(12.5);
    styles.twoDecimals.applyTo(*s->cell(1, 1));
    s->cell(1, 2)->setDouble(0.1);
    styles.threeDecimals.applyTo(*s->cell(1, 2));
    s->cell(1, 3)->setDouble(6000.01);
    // The area covers rows 3 to 4 and columns 1 to 3; only its top left cell carries the size.
    s->cell(3, 1)->mergedRows = 2;
    s->cell(3, 1)->mergedColumns = 3;
    doc.sheet(2)->cell(4, 2)->setDouble(3.125);
}

QStringList csvLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the last newline. An unreadable file gives an
    // empty list, so callers check the size before they index.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Each office program starts in seconds, so initTestCase starts every conversion at once, each
// in a folder and profile of its own, and each test waits for its own and judges the result.
class TestXlsOffice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void spreadsheetProgramReadsFormats();
    void gnumericReadsWithoutWarnings();
    void importsWorkbooksOfOfficePrograms_data();
    void importsWorkbooksOfOfficePrograms();

private:
    // Members are destroyed in reverse order: the process goes first, and QProcess kills a program
    // that is still running, then the folder it worked in is removed.
    struct Conversion
    {
        QTemporaryDir dir;
        QProcess process;
    };
    // Starts program in a new folder, with that folder as its home; prepare puts the input there.
    Conversion* startIn(const QString& key, const QString& program,
                        const std::function<bool(const QString& dir)>& prepare,
                        const std::function<QStringList(const QString& dir)>& arguments);
    // The conversion started under key, finished; null when its program is missing.
    Conversion* finished(const QString& key);
    // Owns the conversions; startIn and finished hand out plain pointers into it. Starting a
    // second one under a used key would destroy the first.
    std::map<QString, std::unique_ptr<Conversion>> m_conversions;
};

// Returns without waiting for the program to end. When the program is missing, the folder can't be
// made or prepare fails, nothing is stored and the result is null, which finished later repeats
// for that key.
TestXlsOffice::Conversion* TestXlsOffice::startIn(const QString& key, const QString& program,
                                                  const std::function<bool(const QString&)>& prepare,
                                                  const std::function<QStringList(const QString&)>& arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return nullptr;
    auto conversion = std::make_unique<Conversion>();
    const QString dir = conversion->dir.path();
    if (!conversion->dir.isValid() || !prepare(dir))
        return nullptr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir);
    conversion->process.setProcessEnvironment(env);
    conversion->process.start(executable, arguments(dir));
    return (m_conversions[key] = std::move(conversion)).get();
}

TestXlsOffice::Conversion* TestXlsOffice::finished(const QString& key)
{
    const auto it = m_conversions.find(key);
    if (it == m_conversions.end())
        return nullptr;
    // The result is ignored because waitForFinished also returns false for a process that has
    // already ended. The tests check for NotRunning instead, which is where running past the three
    // minutes shows.
    it->second->process.waitForFinished(180000);
    return it->second.get();
}

void TestXlsOffice::initTestCase()
{
    const auto writeWorkbook = [](const QString& dir) {
        XlsDocument doc;
        buildWorkbook(doc);
        return doc.saveAs(QFile::encodeName(dir + "/book.xls").toStdString());
    };
    const auto writeTable = [](const QString& dir) {
        QFile file(dir + "/table.csv");
        // write returns -1 on failure. The file is closed when the lambda returns, so the table is
        // complete before startIn launches the program.
        return file.open(QIODevice::WriteOnly)
               && file.write(QString::fromUtf8("name,12.5,42\n\u0394 x,0.1,-7\n").toUtf8()) > 0;
    };
    startIn("read soffice", "soffice", writeWorkbook, [](const QString& dir) {
        // In the filter options 44 and 34 are the character codes of the comma and the double
        // quote, and 76 selects UTF-8, which the Greek letters need. The output takes its name
        // from the input, hence book.csv.
        return QStringList{prepareOfficeProfile(dir + "/profile"), "--headless", "--convert-to",
                           "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir, dir + "/book.xls"};
    });
    // Values as their number formats show them.
    startIn("read ssconvert", "ssconvert", writeWorkbook, [](const QString& dir) {
        return QStringList{"-T", "Gnumeric_stf:stf_assistant", "-O", "format=preserve separator=,",
                           dir + "/book.xls", dir + "/book.csv"};
    });
    startIn("write soffice", "soffice", writeTable, [](const QString& dir) {
        return QStringList{prepareOfficeProfile(dir + "/profile"), "--headless", "--infilter=CSV:44,34,76",
                           "--convert-to", "xls", "--outdir", dir, dir + "/table.csv"};
    });
    startIn("write ssconvert", "ssconvert", writeTable, [](const QString& dir) {
        return QStringList{"-T", "Gnumeric_Excel:excel_biff8", dir + "/table.csv", dir + "/table.xls"};
    });
}

void TestXlsOffice::spreadsheetProgramReadsFormats()
{
    REQUIRE_PROGRAM(soffice, "soffice");
    Conversion* office = finished("read soffice");
    QVERIFY(office);
    QCOMPARE(office->process.state(), QProcess::NotRunning);
    const QStringList lines = csvLines(office->dir.filePath("book.csv"));
    QVERIFY2(lines.size() >= 2, office->process.readAllStandardError().constData());
    // The line ends in a comma because the row below it fills a fourth column.
    QCOMPARE(lines[0], QString::fromUtf8("NAME,Größe,Δλ,"));
    QCOMPARE(lines[1], QString("7,12.50,0.100,6000.01"));
}

void TestXlsOffice::gnumericReadsWithoutWarnings()
{
    REQUIRE_PROGRAM(ssconvert, "ssconvert");
    Conversion* gnumeric = finished("read ssconvert");
    QVERIFY(gnumeric);
    QCOMPARE(gnumeric->process.state(), QProcess::NotRunning);
    // ssconvert can exit with 0 and still print warnings, so its error output has to be empty too.
    const QString errors = QString::fromUtf8(gnumeric->process.readAllStandardError()).trimmed();
    QCOMPARE(gnumeric->process.exitCode(), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const QStringList lines = csvLines(gnumeric->dir.filePath("book.csv"));
    // The workbook opens on its first sheet.
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[0], QString::fromUtf8("NAME,Größe,Δλ,"));
    QCOMPARE(lines[1], QString("7,12.50,0.100,6000.01"));
}

void TestXlsOffice::importsWorkbooksOfOfficePrograms_data()
{
    QTest::addColumn<QString>("program");
    // The value doubles as the end of the conversion's key: "write " + "soffice".
    QTest::newRow("LibreOffice") << "soffice";
    QTest::newRow("Gnumeric") << "ssconvert";
}

void TestXlsOffice::importsWorkbooksOfOfficePrograms()
{
    QFETCH(QString, program);
    REQUIRE_PROGRAM(executable, program);
    Conversion* convert = finished("write " + program);
    QVERIFY(convert);
    QCOMPARE(convert->process.state(), QProcess::NotRunning);
    const QString xls = convert->dir.filePath("table.xls");
    QVERIFY2(QFile::exists(xls), convert->process.readAllStandardError().constData());

    XlsDocument doc;
    QVERIFY(doc.load(QFile::encodeName(xls).toStdString()));
    QStandardItemModel model;
    QVERIFY(ExcelExport::fillModel(model, doc));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 3);
    const QStringList expected{"name", "12.5", "42", QString::fromUtf8("\u0394 x"), "0.1", "-7"};
    // Expected texts are listed row by row: i = 4 is row 1, column 1, "0.1". The two counts
    // checked above make sure of the 2 by 3 shape.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(model.item(i / 3, i % 3)->text(), expected[i]);
}

QTEST_GUILESS_MAIN(TestXlsOffice)
#include "tst_xlsoffice.moc"
