/*
 * Tests the hardness page, ToolBarHardness, both alone and attached to a drawing. Alone, it is fed
 * a StubMark and a hardness value through ItemChanged, and its fields are read. Attached, marks
 * are drawn by clicks in a DrawingHarness, their results reach the page, and Save writes them to a
 * CSV file that is read back by other programs. The marks and the page work from the one global
 * calibration, so init sets it again before each test. Questions to the operator are answered by
 * handlers, which also record what was asked.
 */
#include "drawingharness.h"

#include "dockpages/processhost.h"
#include "dockpages/toolbarhardness.h"
#include "homefixture.h"
#include "inertitem.h"
#include "officecells.h"
#include "framework/itemfactory.h"
#include "scene/askoperator.h"
#include "shell/csvreader.h"
#include "unitsoflength.h"
#include "tools/vickerspitem.h"
#include "outsidetool.h"

#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// A mark whose values the test sets.
class StubMark : public InertItem
{
public:
    StubMark(double d1, double d2, double load)
        : InertItem(QStringLiteral("VickersPItem"))
    {
        // Measure 1 and measure 2 are the two diagonals and measure 3 is the load in newtons.
        m_mesures[1] = d1;
        m_mesures[2] = d2;
        m_mesures[3] = load;
    }
    AbstractBaseItem* clone(int) override { return nullptr; }
    QRectF boundingRect() const override { return QRectF(0, 0, 1, 1); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

class HardnessHost : public ProcessHost
{
public:
    QStringList opened;
    QString folder;
    QString documentsFolder() const override { return folder; }
    QString currentFileName() const override { return QStringLiteral("Sample.cvn"); }
    QString csvSeparator() const override { return QStringLiteral(","); }
    // Path and delimiter are joined into one string, so a single comparison covers both.
    void openCsvFile(const QString& path, QChar delimiter) override { opened << path + delimiter; }
};

// The given unit at half a micrometre per pixel.
void halfMicronPerPixel(int unit)
{
    Calibration& c = *globalCalibration;
    c.calibrationType = unit;
    c.calibrationUnitName = Calibration::unitName(unit);
    c.factorToMM = Calibration::unitFactorToMM(unit);
    c.calibrationUnitBase = 0.0005;
    // Calibration units per pixel: in micrometres 0.0005 / 0.001 = 0.5. The length of a pixel
    // stays 0.0005 mm whatever the unit, so the same drawing must give the same hardness.
    c.pixelsPerCalibrationUnit = 0.0005 / c.factorToMM;
    c.pixelsPerMM = 2000;
    c.precisionNumber = 2;
}

// Tips 1 and 3 are d1 apart, 2 and 4 d2, around (x, 200).
void drawMark(DrawingHarness& h, double x, double d1, double d2)
{
    // The tips run left, top, right, bottom. For x = 150 and d1 = 40 the outer two lie at 130 and
    // 170.
    const QList<QPointF> tips{{x - d1 / 2, 200}, {x, 200 - d2 / 2}, {x + d1 / 2, 200}, {x, 200 + d2 / 2}};
    for (const QPointF& p : tips) {
        h.press(p);
        h.release(p);
    }
}

QList<VickersPItem*> marksOf(const DrawingHarness& h)
{
    QList<VickersPItem*> marks;
    // Other kinds of items are skipped, and the order of the harness's list is kept; tests rely on
    // it to match marks with rows of the file.
    for (AbstractBaseItem* item : h.items())
        if (auto* mark = qobject_cast<VickersPItem*>(item))
            marks << mark;
    return marks;
}

// A shown drawing harness with a hardness page, wired as the main window wires its pages.
struct PageOnHarness
{
    explicit PageOnHarness(ProcessHost* host)
        : panel(nullptr, 4, nullptr, h.scene.get(), host)
    {
        h.useDockPages(&panel, nullptr);
    }

    // Declared before the panel because the panel's constructor needs the scene; members are
    // destroyed in reverse, so the panel goes while the scene still exists.
    DrawingHarness h;
    ToolBarHardness panel;
};

// A mark drawn with the page's four-point tool; null when none was made.
VickersPItem* drawWithPage(DrawingHarness& h, ToolBarHardness& panel, double x, double d1, double d2)
{
    // The tool is chosen again before each mark, so this does not depend on the mode the scene was
    // left in.
    panel.opPolygon4();
    drawMark(h, x, d1, d2);
    const QList<VickersPItem*> marks = marksOf(h);
    // The newest mark is expected at the end of the list.
    return marks.isEmpty() ? nullptr : marks.last();
}

} // namespace

class tst_HardnessPanel : public QObject, private HomeFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitToolsNames();
        // Must come before the first init, which writes through globalCalibration.
        createGlobalCalibration();
    }

    void init()
    {
        newDataRoot();
        // A new host for each test, so that neither the recorded files nor the edition mode carry
        // over.
        m_host = std::make_unique<HardnessHost>();
        m_host->folder = m_home->path();
        m_messages.clear();
        // Answers each question with Ok and keeps its title; an empty list later proves that no
        // warning was raised.
        setAskOperatorHandler([this](const OperatorQuestion& q) {
            m_messages << q.title;
            return QMessageBox::Ok;
        });
        halfMicronPerPixel(LengthUnits::Micron);
    }

    void cleanup()
    {
        // The handlers refer to this object and to local variables of the test that set them, so
        // they are dropped before those go out of use.
        setAskOperatorHandler({});
        setAskSaveFileHandler({});
    }

    void resultFields_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<QStringList>("fields"); // D1 D2 D1/D2 HV CHARGE CHARGE2 Force KiloForce PoundF
        // At precision 2 the lengths get two decimals and the other fields three; at precision 4
        // all get four. CHARGE2 is 0.98066 / 9.80665 x 1000 = 99.9995 cut to the field's decimals.
        // KiloForce is 412.3456 / 9.80665 = 42.048, Force is a thousand times that, and PoundF
        // about 2.2046 times.
        QTest::newRow("precision 2") << 2
                                     << QStringList{"20.00", "22.00", "21.00", "412.346", "0.981", "99.999",
                                                    "42047.549", "42.048", "92.699"};
        QTest::newRow("precision 4") << 4
                                     << QStringList{"20.0000", "22.0000", "21.0000", "412.3456", "0.9807",
                                                    "99.9995", "42047.5494", "42.0475", "92.6990"};
    }

    void resultFields()
    {
        QFETCH(int, precision);
        QFETCH(QStringList, fields);
        globalCalibration->precisionNumber = precision;
        // No scene is passed: showing a result does not need one.
        ToolBarHardness panel(nullptr, 4, nullptr, nullptr, m_host.get());
        QCOMPARE(panel.lineEditVALUE->text(), QStringLiteral("0"));
        StubMark mark(20, 22, 0.98066);
        // The hardness shown is the one handed over, not one worked out from the mark, whose
        // diagonals and load would give 420.489.
        double hv = 412.3456;
        panel.ItemChanged(&mark, QStringLiteral("VICKERS"), &hv);
        const QStringList shown{panel.lineEditD1->text(),     panel.lineEditD2->text(),   panel.lineEditD1D2->text(),
                                panel.lineEditVALUE->text(),  panel.lineEditCHARGE->text(), panel.lineEditCHARGE2->text(),
                                panel.lineEditPOND->text(),   panel.lineEditKPOND->text(), panel.lineEditPOUNDF->text()};
        QCOMPARE(shown, fields);
        // Other keys are someone else's.
        double other = 1;
        panel.ItemChanged(&mark, QStringLiteral("LASSO_FORM"), &other);
        // A value under another key must leave the field alone, so it does not turn into 1.
        QCOMPARE(panel.lineEditVALUE->text(), fields.at(3));
    }

    void limits_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<bool>("minMarked");
        QTest::addColumn<bool>("maxMarked");
        QTest::newRow("MAX 400") << "0" << "400" << false << true;
        QTest::newRow("MIN 420") << "420" << "0" << true << false;
        // A limit of zero means no limit; otherwise 412.3 would count as above a maximum of 0. An
        // empty field is treated the same way.
        QTest::newRow("MIN 0, MAX 0") << "0" << "0" << false << false;
        QTest::newRow("empty") << "" << "" << false << false;
        QTest::newRow("within") << "400" << "420" << false << false;
        // A value equal to the limit is still within it.
        QTest::newRow("MAX at the value") << "0" << "412.3" << false << false;
    }

    void limits()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(bool, minMarked);
        QFETCH(bool, maxMarked);
        ToolBarHardness panel(nullptr, 4, nullptr, nullptr, m_host.get());
        panel.lineEditMIN->setText(minimum);
        panel.lineEditMAX->setText(maximum);
        StubMark mark(20, 22, 0.98066);
        double hv = 412.3;
        panel.ItemChanged(&mark, QStringLiteral("VICKERS"), &hv);
        const QString marked = QStringLiteral("color: blue; background-color: yellow");
        // Comparing the match with the expected flag checks both directions: the mark is there
        // when it should be and absent when it should not.
        QCOMPARE(panel.lineEditMIN->styleSheet() == marked, minMarked);
        QCOMPARE(panel.lineEditMAX->styleSheet() == marked, maxMarked);
        // The next result inside the limits clears the marks.
        hv = 410;
        // With both limits at zero nothing can be exceeded, so a style that remained would be left
        // over from the earlier result.
        panel.lineEditMIN->setText(QStringLiteral("0"));
        panel.lineEditMAX->setText(QStringLiteral("0"));
        panel.ItemChanged(&mark, QStringLiteral("VICKERS"), &hv);
        QVERIFY(panel.lineEditMIN->styleSheet().isEmpty());
        QVERIFY(panel.lineEditMAX->styleSheet().isEmpty());
    }

    void limitFieldsTakeNumbersOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("signed") << "-1.5" << int(QValidator::Acceptable);
        QTest::newRow("fraction") << ".5" << int(QValidator::Acceptable);
        QTest::newRow("plus") << "+400" << int(QValidator::Acceptable);
        // Invalid rather than Intermediate, which makes the line edit refuse the letter as it is
        // typed.
        QTest::newRow("letters") << "4a" << int(QValidator::Invalid);
    }

    void limitFieldsTakeNumbersOnly()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        ToolBarHardness panel(nullptr, 4, nullptr, nullptr, m_host.get());
        for (QLineEdit* edit : {panel.lineEditMIN, panel.lineEditMAX}) {
            // validate takes its text by reference and may change it, so each field gets its own
            // copy.
            QString t = text;
            int pos = 0;
            QVERIFY(edit->validator());
            QCOMPARE(int(edit->validator()->validate(t, pos)), state);
        }
    }

    void loadMenu()
    {
        ToolBarHardness panel(nullptr, 4, nullptr, nullptr, m_host.get());
        QCOMPARE(panel.comboBoxCHARGE->count(), 8);
        QCOMPARE(panel.comboBoxCHARGE->currentIndex(), 3);
        // The list shows a rounded load while the item data holds the exact one. Marks take the
        // exact value, so the preset entry gives them 0.98066 N and not 0.98.
        QCOMPARE(panel.comboBoxCHARGE->currentText(), QStringLiteral("0.98"));
        QCOMPARE(panel.comboBoxCHARGE->itemData(0).toDouble(), 0.09806);
        QCOMPARE(panel.comboBoxCHARGE->itemData(7).toDouble(), 9.80665);
    }

    // 40 and 44 px at 0.5 µm/px under 0.98066 N: HV 420.489 whatever the unit, on the panel
    // and in the file, where python's csv reads both marks in the layer's order.
    void hardnessInEveryUnit_data()
    {
        QTest::addColumn<int>("unit");
        for (int unit = 0; unit < LengthUnits::count; ++unit)
            QTest::newRow(qPrintable(Calibration::unitName(unit))) << unit;
    }

    void hardnessInEveryUnit()
    {
        QFETCH(int, unit);
        halfMicronPerPixel(unit);
        PageOnHarness bench(m_host.get());
        // Names for the two members of bench, not copies.
        auto& [h, panel] = bench;
        QVERIFY(h.shown);

        drawWithPage(h, panel, 150, 40, 44);
        drawWithPage(h, panel, 400, 60, 60);
        const QList<VickersPItem*> marks = marksOf(h);
        QCOMPARE(marks.size(), 2);
        // A newly drawn mark becomes the page's current one by itself.
        QCOMPARE(panel.currentItem(), marks.at(1));
        // The first mark shown again, as the operator adopts it.
        h.scene->clearSelection();
        marks.at(0)->setSelected(true);
        panel.opUpdate();
        QCOMPARE(panel.currentItem(), marks.at(0));

        const double kgf = 0.98066 / 9.80665;
        // The mean of 40 and 44 pixels is 42, and 42 x 0.0005 mm = 0.021 mm.
        const double d = 0.021; // mm
        const double hv = marks.at(0)->accessmesure(10);
        // Hardness is 2 sin(136° / 2) times the load in kilograms-force over the square of the
        // mean diagonal in millimetres: 1.854368 x 0.0999995 / 0.000441 = 420.489.
        QVERIFY(std::fabs(hv - 2 * std::sin(68 * std::numbers::pi / 180) * kgf / (d * d)) < 1e-9 * hv);
        // The customary rounded factor 1.8544 differs from the exact one by about 1.7 parts in
        // 100000, so this tolerance is wider than the one above.
        QVERIFY(std::fabs(hv - 1.8544 * kgf / (d * d)) < 2e-5 * hv);
        QCOMPARE(panel.lineEditVALUE->text(), QStringLiteral("420.489"));
        // The diagonal, unlike the hardness, is shown in the chosen unit: 40 pixels are 0.02 mm,
        // which is 20.00 in micrometres.
        QCOMPARE(panel.lineEditD1->text(), QString::number(20 / Calibration::unitFactorToMM(unit) / 1000, 'f', 2));

        const QString path = m_home->filePath(QStringLiteral("marks.csv"));
        QString proposed;
        // Notes the path the page proposes but answers with another, so the test shows that the
        // answer is the one used.
        setAskSaveFileHandler([&](const QString&, const QString& start, const QString&) {
            proposed = start;
            return path;
        });
        panel.Save();
        // The proposal is made from the host's folder and file name, in lower case and with the
        // new ending.
        QCOMPARE(proposed, m_home->path() + QStringLiteral("/sample.csv"));
        // The file is handed on once, with the host's separator.
        QCOMPARE(m_host->opened, QStringList{path + QLatin1Char(',')});
        QVERIFY(m_messages.isEmpty());

        // Passing newline='' leaves line ends to Python's csv module. The fields are joined with
        // semicolons so that the test can simply split them.
        const ToolRun python = runTool(QStringLiteral("python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import csv,sys\n"
                                                       "for r in csv.reader(open(sys.argv[1], newline='')):\n"
                                                       "    print(';'.join(r))\n"),
                                        path},
                                       30000);
        QVERIFY2(python.ok, qPrintable(python.why));
        const QStringList lines = QString::fromUtf8(python.output).trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        // Only the start is compared, so further columns may follow MODEL.
        QVERIFY(lines.at(0).startsWith(QStringLiteral("NAME;D1;D2;D1/D2;VICKERS;FORCE;FORCEK;CHARGE_N;CHARGE_K;MODEL")));
        for (int i = 0; i < 2; ++i) {
            // Row 0 is the header, so mark i is in row i + 1. Columns 0, 7 and 9 are the name, the
            // load in newtons and the model.
            const QStringList f = lines.at(i + 1).split(';');
            QCOMPARE(f.at(0), marks.at(i)->getGUIDname());
            QCOMPARE(f.at(9), QStringLiteral("KELMAR"));
            QCOMPARE(f.at(7).toDouble(), 0.98066);
        }
        const QStringList first = lines.at(1).split(';');
        QCOMPARE(first.at(4), QStringLiteral("420.489"));
        // The mean diagonal in millimetres in every unit.
        QCOMPARE(first.at(3), QStringLiteral("0.021"));
    }

    // Names come from documents: a spreadsheet opening the export shows each one as one text
    // cell whichever separator it splits at, never a formula; the editor the page opens the
    // file in reads the names back.
    void namesStayOneTextCell_data()
    {
        QTest::addColumn<QChar>("reader");
        QTest::newRow("comma") << QChar(u',');
        QTest::newRow("semicolon") << QChar(u';');
        QTest::newRow("tab") << QChar(u'\t');
    }

    void namesStayOneTextCell()
    {
        QFETCH(QChar, reader);
        PageOnHarness bench(m_host.get());
        auto& [h, panel] = bench;
        QVERIFY(h.shown);
        // Each name and how a spreadsheet and the editor show it.
        const QList<QPair<QString, QString>> names{
            {QStringLiteral("plain"), QStringLiteral("plain")},
            {QStringLiteral("=1+1"), QStringLiteral("'=1+1")},
            {QStringLiteral("=HYPERLINK(\"http://127.0.0.1/\",\"click\")"),
             QStringLiteral("'=HYPERLINK(\"http://127.0.0.1/\",\"click\")")},
            {QStringLiteral("x;=1+1"), QStringLiteral("x;'=1+1")},
            {QStringLiteral("x,=1+1"), QStringLiteral("x,'=1+1")},
            {QStringLiteral("x\t=1+1"), QStringLiteral("x\t'=1+1")}};
        for (int i = 0; i < names.size(); ++i) {
            // The marks are 70 pixels apart and 40 wide, so no click lands on an earlier one.
            VickersPItem* mark = drawWithPage(h, panel, 60 + 70 * i, 40, 44);
            QVERIFY(mark);
            mark->setGUIDname(names.at(i).first);
        }
        QCOMPARE(marksOf(h).size(), names.size());
        const QString path = m_home->filePath(QStringLiteral("marks.csv"));
        setAskSaveFileHandler([&](const QString&, const QString&, const QString&) { return path; });
        panel.Save();
        QVERIFY(m_messages.isEmpty());

        QString why;
        const QList<QList<OfficeCell>> rows = officeCells(path, reader, m_home->path(), &why);
        // At least the header and one row for each name; if reading failed, the reason is printed.
        QVERIFY2(rows.size() > names.size(), qPrintable(why));
        QCOMPARE(formulasOf(rows), QStringList());
        // The file is written with commas, so only this reader finds the columns in their places.
        // With the other two the test is limited to there being no formulas.
        if (reader == u',') {
            QCOMPARE(rows.size(), names.size() + 1);
            for (int i = 0; i < names.size(); ++i) {
                const QList<OfficeCell>& row = rows.at(i + 1);
                // A comma inside a name must not open another cell, which would make its row
                // longer than the first.
                QCOMPARE(row.size(), rows.at(1).size());
                QCOMPARE(row.at(0).type, QStringLiteral("string"));
                QCOMPARE(row.at(0).text, names.at(i).second);
                // Guarding the names must not turn numbers into text: the hardness is still a
                // number to the spreadsheet.
                QCOMPARE(row.at(4).type, QStringLiteral("float"));
                QCOMPARE(row.at(4).text, QStringLiteral("420.489"));
            }
        }

        // Reads with a comma in each row of the table, whichever separator the spreadsheet was
        // given.
        CsvReader editor(nullptr, m_home->path(), u',');
        QVERIFY(editor.readCsvFile(path));
        QCOMPARE(editor.model()->rowCount(), names.size() + 1);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(editor.model()->item(i + 1, 0)->text(), names.at(i).second);
            QCOMPARE(editor.model()->item(i + 1, 4)->text(), QStringLiteral("420.489"));
            QCOMPARE(editor.model()->item(i + 1, 9)->text(), QStringLiteral("KELMAR"));
        }
    }

    void failedExportWarns()
    {
        PageOnHarness bench(m_host.get());
        auto& [h, panel] = bench;
        QVERIFY(h.shown);
        drawWithPage(h, panel, 150, 40, 44);
        setAskSaveFileHandler([this](const QString&, const QString&, const QString&) {
            // The folder named here was never created, so the file cannot be opened for writing.
            return m_home->filePath(QStringLiteral("missing/marks.csv"));
        });
        panel.Save();
        QCOMPARE(m_messages, QStringList{"WARNING"});
        // A file that was not written must not be passed to the editor.
        QVERIFY(m_host->opened.isEmpty());
        // A cancelled question writes nothing.
        setAskSaveFileHandler([](const QString&, const QString&, const QString&) { return QString(); });
        panel.Save();
        // Still the one warning from before: cancelling is no failure.
        QCOMPARE(m_messages.size(), 1);
    }

    // The load goes to the current mark unless it is locked; the lock is not the item's own.
    void loadAndInternalLock()
    {
        PageOnHarness bench(m_host.get());
        auto& [h, panel] = bench;
        QVERIFY(h.shown);
        VickersPItem* mark = drawWithPage(h, panel, 150, 40, 44);
        QVERIFY(mark);
        // A mark drawn with the page takes the load preset in its list.
        QCOMPARE(mark->accessmesure(3), 0.98066);
        const double hv = mark->accessmesure(10);

        panel.comboBoxCHARGE->setCurrentIndex(7);
        QCOMPARE(mark->accessmesure(3), 9.80665);
        // Hardness is proportional to the load, so going from 0.98066 to 9.80665 N multiplies it
        // by about ten. The tolerance is scaled up to match.
        QVERIFY(std::fabs(mark->accessmesure(10) - hv * 9.80665 / 0.98066) < 1e-9 * hv * 10);
        QCOMPARE(panel.lineEditCHARGE->text(), QStringLiteral("9.807"));

        // The first call locks and the second one below unlocks.
        panel.opLock();
        QVERIFY(mark->getInternalLock());
        // The internal lock only protects the load; the item's ordinary lock stays off and the
        // mark can still be moved.
        QVERIFY(!mark->locked());
        QVERIFY(mark->flags().testFlag(QGraphicsItem::ItemIsMovable));
        panel.comboBoxCHARGE->setCurrentIndex(0);
        // While locked, the choice of 0.09806 N does not reach the mark.
        QCOMPARE(mark->accessmesure(3), 9.80665);
        panel.opLock();
        QVERIFY(!mark->getInternalLock());
        panel.comboBoxCHARGE->setCurrentIndex(1);
        QCOMPARE(mark->accessmesure(3), 0.24516);
    }

    // A deleted current mark leaves the panel without one: nothing is read from it.
    void deletingTheCurrentMark()
    {
        PageOnHarness bench(m_host.get());
        auto& [h, panel] = bench;
        QVERIFY(h.shown);
        VickersPItem* mark = drawWithPage(h, panel, 150, 40, 44);
        QVERIFY(mark);
        QCOMPARE(panel.lineEditVALUE->text(), QStringLiteral("420.489"));
        // Deleted directly, behind the page's back, so the page has to notice by itself and clear
        // its fields.
        delete mark;
        QVERIFY(!panel.currentItem());
        QCOMPARE(panel.lineEditVALUE->text(), QStringLiteral("0"));
        QCOMPARE(panel.lineEditD1->text(), QStringLiteral("0"));
        bool asked = false;
        setAskSaveFileHandler([&](const QString&, const QString&, const QString&) {
            asked = true;
            return QString();
        });
        // With no current mark, a new load, the lock and saving must each pass without touching
        // the deleted one; Save does not even ask for a file name.
        panel.comboBoxCHARGE->setCurrentIndex(5);
        panel.opLock();
        panel.Save();
        QVERIFY(!asked);
    }

    // Leaving the hardness page puts back the edition mode found on arrival; changes between two
    // other pages leave the mode alone.
    void pagesAndTheEditionMode()
    {
        DrawingHarness h;
        ToolBarHardness panel(nullptr, 4, nullptr, h.scene.get(), m_host.get());
        m_host->setToolEditionMode(1);
        // The panel was built with 4 as its page number, so this is the arrival: it stores the
        // mode found, 1, and switches to 3.
        panel.tabSelectionChanged(4);
        QCOMPARE(m_host->toolEditionMode(), 3);
        QCOMPARE(panel.savedEditionMode(), 1);
        h.setMode(QStringLiteral("VickersPItem"));
        // Leaving also takes the scene out of the mark tool.
        panel.tabSelectionChanged(1);
        QCOMPARE(m_host->toolEditionMode(), 1);
        QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
        // Chosen on the tools page, kept through Tools and Calib.
        m_host->setToolEditionMode(3);
        // None of these changes leaves page 4, so the mode of 1 stored earlier must not be put
        // back over the 3.
        panel.tabSelectionChanged(0);
        panel.tabSelectionChanged(1);
        panel.tabSelectionChanged(0);
        QCOMPARE(m_host->toolEditionMode(), 3);
    }

    // A page made again after marks exist hears of them as of new ones.
    void rebuiltPageFollowsExistingMarks()
    {
        DrawingHarness h;
        QVERIFY(h.shown);
        h.setMode(QStringLiteral("VickersPItem"));
        drawMark(h, 150, 40, 44);
        VickersPItem* mark = marksOf(h).value(0);
        QVERIFY(mark);
        ToolBarHardness panel(nullptr, 4, nullptr, h.scene.get(), m_host.get());
        h.useDockPages(&panel, nullptr);
        // Connecting the page shows nothing yet; the result arrives when the mark is next
        // computed.
        QCOMPARE(panel.lineEditVALUE->text(), QStringLiteral("0"));
        mark->computeMesures(nullptr);
        // Drawn without the page: the mark's own load of 0.98 N.
        QCOMPARE(panel.lineEditVALUE->text(), QStringLiteral("420.206"));
        // Adopted, it takes a new load.
        h.scene->clearSelection();
        mark->setSelected(true);
        panel.opUpdate();
        // Only after opUpdate has made the mark current does a choice in the list reach it.
        panel.comboBoxCHARGE->setCurrentIndex(4);
        QCOMPARE(mark->accessmesure(3), 1.96132);
        QCOMPARE(panel.lineEditCHARGE->text(), QStringLiteral("1.961"));
    }

private:
    // Panels get a plain pointer to this host. They are local to a test and therefore gone before
    // init replaces it.
    std::unique_ptr<HardnessHost> m_host;
    QStringList m_messages;
};

QTEST_MAIN(tst_HardnessPanel)
#include "tst_hardnesspanel.moc"
