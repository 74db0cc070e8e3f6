/*
 * Writes CSV files into a temporary directory through WRITECSV and exportCSV_Vickers, then checks
 * them with Python's csv module and against the raw bytes. Python shows that an independent reader
 * finds the same cells; the bytes pin down line ends, quotes and number formats. A _data function
 * lists the cases, and the test of the same name runs once for each of them. Writes that cannot
 * succeed must return false and leave an older file as it was.
 */
#include "csvwriters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Rows = QList<QStringList>;

namespace {

// The file as Python's csv module splits it (UTF-8, the given delimiter, no quoting).
// quoting: "QUOTE_NONE" for a text written as it is, "QUOTE_MINIMAL" for quoted fields.
Rows pythonCsv(const QString &path, const QString &delimiter, const QString &quoting = QStringLiteral("QUOTE_NONE"))
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, csv, json\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], quoting=getattr(csv, sys.argv[3])))))\n"),
             path, delimiter, quoting});
    // A failed run gives one marker row instead of an empty list: the case with neither rows nor
    // header expects an empty list and would pass on a Python that never ran.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {{QStringLiteral("python failed")}};
    }
    Rows rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is empty, since tableCsv
    // expects an empty file in one case.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Stands in for a measure item: the writer reads it by name and measure index alone.
class FakeVickersItem
{
public:
    const QString &getGUIDname() const { return name; }
    // Returning the index itself shows in the output which measure a column was read from; index
    // 10 gives 400 so that the derived columns match those of vickersCsv.
    double accessmesure(unsigned i) const { return i == 10 ? 400 : i; }
    double accessmesureP(unsigned i) const { return i == 1 ? 100 : i == 2 ? 110 : 0; }
    QString name = QStringLiteral("Vickers7");
};

} // namespace

class TestCsvWriters : public QObject
{
    Q_OBJECT

private slots:
    void tableCsv_data();
    void tableCsv();
    void vickersCsv_data();
    void vickersCsv();
    void measureItemsAreRead();
    void failuresAreReported();
    void interfaceVersion();

private:
    // Shared by the tests, which keep apart by file name. The cases of one test write the same
    // file again, so a writer has to replace the old content.
    QTemporaryDir dir;
};

void TestCsvWriters::tableCsv_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("cells");
    QTest::addColumn<bool>("withHeader");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Rows>("expected");

    const QStringList headers{QStringLiteral("Name"), QStringLiteral("Dist. (µm)"), QStringLiteral("Angle")};
    const Rows cells{{QStringLiteral("Line1"), QStringLiteral("12.5"), QStringLiteral("90")},
                     {QStringLiteral("Cercle é"), QString(), QStringLiteral("3")}};
    QTest::newRow("header and rows") << headers << cells << true << QStringLiteral(";") << Rows{headers} + cells;
    QTest::newRow("rows only") << headers << cells << false << QStringLiteral("\t") << cells;
    QTest::newRow("no rows, header") << headers << Rows{} << true << QStringLiteral(",") << Rows{headers};
    // Runs after a case that left a header line in table.csv, so the empty result also shows that
    // the old line is gone.
    QTest::newRow("no rows, no header") << headers << Rows{} << false << QStringLiteral(",") << Rows{};
    // Table fields are written without quotes: x;y and z become the line x;y;z, which reads back
    // as three cells from two columns.
    QTest::newRow("value holding the separator adds a column")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x;y"), QStringLiteral("z")}}
        << false << QStringLiteral(";") << Rows{{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}};
}

void TestCsvWriters::tableCsv()
{
    QFETCH(QStringList, headers);
    QFETCH(Rows, cells);
    QFETCH(bool, withHeader);
    QFETCH(QString, separator);
    QFETCH(Rows, expected);

    QStandardItemModel model(int(cells.size()), int(headers.size()));
    model.setHorizontalHeaderLabels(headers);
    for (int r = 0; r < cells.size(); ++r)
        for (int c = 0; c < cells[r].size(); ++c)
            model.setItem(r, c, new QStandardItem(cells[r][c]));
    QTableView view;
    view.setModel(&model);

    const QString path = dir.filePath(QStringLiteral("table.csv"));
    QVERIFY(WRITECSV(path, &view, separator.at(0), withHeader));
    QCOMPARE(pythonCsv(path, separator), expected);
    // The csv module takes \r\n as a line end just as it takes \n, so only the raw bytes can show
    // that lines end in a plain \n.
    if (expected.isEmpty())
        QCOMPARE(contents(path), QByteArray());
    else
        QVERIFY(contents(path).endsWith("\n") && !contents(path).contains('\r'));
}

void TestCsvWriters::vickersCsv_data()
{
    QTest::addColumn<QList<VickersMark>>("marks");
    QTest::addColumn<QByteArray>("expected");

    // Ten names without a closing separator, while the data lines end in one; that is why
    // vickersCsv counts 10 fields here and 11 in the rows.
    const QByteArray header = "NAME;D1;D2;D1/D2;VICKERS;FORCE;FORCEK;CHARGE_N;CHARGE_K;MODEL\n";
    QTest::newRow("no marks") << QList<VickersMark>{} << header;

    VickersMark m;
    m.name = QStringLiteral("Vickers3");
    m.calibrated[1] = 20;
    m.calibrated[2] = 22;
    m.calibrated[3] = 2.94;
    m.calibrated[4] = 0.3;
    m.calibrated[9] = 123; // the diameter, not the hardness
    m.calibrated[10] = 400;
    m.pixel[1] = 100;
    m.pixel[2] = 110;
    // The 0.21 follows from the pixel values and the factor 2.0 that vickersCsv passes: the mean
    // of 100 and 110 is 105, times 2.0 is 210, and a thousandth of that is 0.21. FORCE is about
    // 101.97 times the hardness, so 400 gives 40788.6, and FORCEK is a thousandth of FORCE.
    QTest::newRow("hardness from the custom measure")
        << QList<VickersMark>{m} << header + "\"Vickers3\";20;22;0.21;400;40788.6;40.7886;2.94;0.3;\"KELMAR\";\n";

    VickersMark n;
    n.name = QStringLiteral("Härte µ");
    // A third has no finite decimal form, so it shows the rounding to six significant digits:
    // 0.333333, and 33.9905 for the force. The values left unset must come out as 0.
    n.calibrated[10] = 1.0 / 3.0;
    QTest::newRow("non-ASCII name, six digits")
        << QList<VickersMark>{m, n}
        << header + "\"Vickers3\";20;22;0.21;400;40788.6;40.7886;2.94;0.3;\"KELMAR\";\n"
           + QStringLiteral("\"Härte µ\";0;0;0;0.333333;33.9905;0.0339905;0;0;\"KELMAR\";\n").toUtf8();
}

void TestCsvWriters::vickersCsv()
{
    QFETCH(QList<VickersMark>, marks);
    QFETCH(QByteArray, expected);
    const QString path = dir.filePath(QStringLiteral("vickers.csv"));
    QVERIFY(exportCSV_Vickers(marks, 2.0, path, QStringLiteral(";")));
    QCOMPARE(contents(path), expected);

    // Names are written in quotes here, unlike in the table export, so the reader has to strip
    // them before the names can be compared.
    const Rows rows = pythonCsv(path, QStringLiteral(";"), QStringLiteral("QUOTE_MINIMAL"));
    QCOMPARE(rows.size(), marks.size() + 1);
    QCOMPARE(rows[0].size(), 10);
    for (int i = 0; i < marks.size(); ++i) {
        QCOMPARE(rows[i + 1].size(), 11); // every field is followed by the separator
        QCOMPARE(rows[i + 1][0], marks[i].name);
        QCOMPARE(rows[i + 1][4], QString::number(marks[i].calibrated[10], 'g', 6));
    }
}

void TestCsvWriters::measureItemsAreRead()
{
    FakeVickersItem item;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    // The null entry checks that the export still succeeds with a gap in the list. Only the line
    // of the real item is compared.
    QVERIFY(exportCSV_Vickers(QList<FakeVickersItem *>{&item, nullptr}, 2.0, path, QStringLiteral(",")));
    // value(1) gives an empty array when there is no second line, so a short file fails the
    // comparison instead of stopping on a bad index.
    QCOMPARE(contents(path).split('\n').value(1), QByteArray("\"Vickers7\",1,2,0.21,400,40788.6,40.7886,3,4,\"KELMAR\","));
}

void TestCsvWriters::failuresAreReported()
{
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    QVERIFY(!WRITECSV(missing, &view, u';', true));
    QVERIFY(!exportCSV_Vickers(QList<VickersMark>{}, 1.0, missing, QStringLiteral(";")));
    QVERIFY(!QFile::exists(missing));

    // A view without a model writes nothing and leaves an older file alone.
    const QString path = dir.filePath(QStringLiteral("kept.csv"));
    // With no marks the file still holds the header line, so a writer that opened and truncated it
    // before checking its view would change the content compared below.
    QVERIFY(exportCSV_Vickers(QList<VickersMark>{}, 1.0, path, QStringLiteral(";")));
    const QByteArray before = contents(path);
    QTableView empty;
    QVERIFY(!WRITECSV(path, &empty, u';', true));
    QVERIFY(!WRITECSV(path, nullptr, u';', true));
    QCOMPARE(contents(path), before);
}

void TestCsvWriters::interfaceVersion()
{
    QCOMPARE(reportInterfaceVersion(nullptr),
             (QStringList{QStringLiteral("CSV-XLS-PDF"), QStringLiteral("r09900"), QStringLiteral("2018.04.16"),
                          QStringLiteral("Corvane")}));
}

// Creates the application object that the table views need. The moc file is included below because
// the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCsvWriters)
#include "tst_csvwriters.moc"
