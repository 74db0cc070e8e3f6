/*
 * Checks what the settings dialog makes of a user's settings: which values it shows, what Apply
 * writes back, and that Escape leaves the record alone. Tests that open the dialog by its command
 * log in, change the window's settings record, and let runDialog act on the dialog and close it;
 * afterwards they look at the record, the grid, the results table or the recorded questions. The
 * rows of configApp carry functions, so each brings its own preparation, edit and check. The other
 * tests construct the dialog directly from a record or none, a mode number and system figures.
 */
#include "calibration.h"
#include "framework/commonparams.h"
#include "config/coresettings.h"
#include "results/tableview.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <functional>

using Prepare = std::function<void(UserSettings &)>;
using Edit = std::function<void(coreSettings *)>;
using Check = std::function<void(const UserSettings &)>;
// QTest keeps row values in QVariants, so addColumn and QFETCH need these function types known to
// the meta-type system. The declarations must stand at global scope, before the first use.
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Check)

class tst_ConfigApp : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    // QTest runs init before and cleanup after each data row, also when the row failed, so what
    // one row changed is taken down before the next one starts.
    void init();
    void cleanup();
    // QTest pairs a slot with its table by the suffix _data; renaming one without the other leaves
    // the test without its rows.
    void configApp_data();
    void configApp();
    void folderButtons_data();
    void folderButtons();
    void reportHeaderOnlyForTheAdministrator_data();
    void reportHeaderOnlyForTheAdministrator();
    void withoutRecordOnlyFigures();
    void figuresAbove32BitsInKiB();
};

void tst_ConfigApp::init()
{
    setUpHome();
}

void tst_ConfigApp::cleanup()
{
    tearDownHome();
}

// The settings dialog opened by its command; edit acts on it, then Apply or Escape closes it.
static void runDialog(MainWindow *window, const Edit &edit, bool apply)
{
    runCommand<coreSettings>(window, QStringLiteral("Config"), [&](coreSettings *dialog) {
        // An empty Edit means "leave the dialog as it opened". It must be skipped here, because
        // calling an empty std::function throws.
        if (edit)
            edit(dialog);
        // The click goes to the button instead of calling its slot, so a disabled APPLYButton
        // would ignore it and the dialog would stay open, which the check below catches.
        if (apply)
            QTest::mouseClick(dialog->APPLYButton, Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // A failing QVERIFY returns from this lambda only: the failure is recorded, but the
        // calling test goes on.
        QVERIFY(QApplication::activeModalWidget() != dialog);
    });
}

void tst_ConfigApp::configApp_data()
{
    // The columns are filled by position, so each row must give its values in this order. The
    // column warnings is the number of questions the operator gets, and gridRebuilt tells whether
    // the scene's grid leaves the step set before the dialog opened.
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<Check>("check");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<bool>("gridRebuilt");

    // configApp calls prepare without testing it, so a row with nothing to prepare still needs a
    // function that can be called. An edit may be empty, since runDialog tests it first.
    const Prepare none = [](UserSettings &) {};
    const Edit untouched;
    QTest::newRow("standard shows plastique")
        << Prepare([](UserSettings &s) { s.style = QStringLiteral("standard"); })
        << Edit([](coreSettings *d) { QCOMPARE(d->comboBoxSTYLE->currentText(), QStringLiteral("plastique")); })
        << true << Check([](const UserSettings &s) { QCOMPARE(s.style, QStringLiteral("plastique")); }) << 0 << false;
    // With no edit at all, opening the dialog and pressing Apply is enough to replace a stored
    // value that the dialog shows differently.
    QTest::newRow(".jpeg becomes .png")
        << Prepare([](UserSettings &s) { s.ImageExt = QStringLiteral(".jpeg"); }) << untouched << true
        << Check([](const UserSettings &s) { QCOMPARE(s.ImageExt, QStringLiteral(".png")); }) << 0 << false;
    // The spin box holds whole numbers and 12.7 is cut to 12, not rounded to 13. Apply then writes
    // 12.0, and the row expects a new grid although nobody touched the box.
    QTest::newRow("GridX 12.7 becomes 12, grid rebuilt")
        << Prepare([](UserSettings &s) { s.GridX = 12.7; })
        << Edit([](coreSettings *d) { QCOMPARE(d->spinBoxGRIDX->value(), 12); }) << true
        << Check([](const UserSettings &s) { QCOMPARE(s.GridX, 12.0); }) << 0 << true;
    // Red, green and blue survive; the alpha goes from 255 to 127. That difference alone is enough
    // for the grid to be rebuilt.
    QTest::newRow("opaque grid colour comes back half transparent")
        << Prepare([](UserSettings &s) { s.GridColor = QColor(10, 20, 30, 255); }) << untouched << true
        << Check([](const UserSettings &s) { QCOMPARE(s.GridColor, QColor(10, 20, 30, 127)); }) << 0 << true;
    // DevExtendFlags holds the JPEG quality that spinBoxJPEG shows; the value 100 comes back as 90
    // by Apply alone.
    QTest::newRow("JPEG 100 becomes 90")
        << Prepare([](UserSettings &s) { s.DevExtendFlags = 100; }) << untouched << true
        << Check([](const UserSettings &s) { QCOMPARE(s.DevExtendFlags, 90); }) << 0 << false;
    // Once stored as -1: a value the boxes do not offer is kept.
    QTest::newRow("report model 7 and tool-bar style 5 stay")
        << Prepare([](UserSettings &s) {
               // Neither number is offered by its box, so the report model box shows no selection,
               // index -1. Apply must then leave the stored 7 and 5 instead of writing the index.
               s.reportModel = 7;
               s.usePopUp = 5;
           })
        << Edit([](coreSettings *d) { QCOMPARE(d->comboBoxREPORTMODEL->currentIndex(), -1); }) << true
        << Check([](const UserSettings &s) {
               QCOMPARE(s.reportModel, 7);
               QCOMPARE(s.usePopUp, 5);
           })
        << 0 << false;
    QTest::newRow("SecondDisplay 0 stores 1")
        << Prepare([](UserSettings &s) { s.SecondDisplay = 0; }) << untouched << true
        << Check([](const UserSettings &s) { QCOMPARE(s.SecondDisplay, 1); }) << 0 << false;
    // Emitting the chooser's own signal has the effect of a picked colour without a colour dialog
    // that somebody would have to close.
    QTest::newRow("cross-hair colour alone: no warning")
        << none << Edit([](coreSettings *d) { emit d->colorChooserCrossHair->sendColor(QColor(0, 0, 255)); }) << true
        << Check([](const UserSettings &s) { QCOMPARE(s.CrossHairColor, QColor(0, 0, 255)); }) << 0 << false;
    QTest::newRow("lock colour: a warning")
        << none << Edit([](coreSettings *d) { emit d->colorChooserLock->sendColor(QColor(1, 2, 3)); }) << true
        << Check([](const UserSettings &s) { QCOMPARE(s.DefLockColor, QColor(1, 2, 3)); }) << 1 << false;
    // Once the warning came twice.
    QTest::newRow("image folder and handgrip size: one warning")
        << none
        << Edit([](coreSettings *d) {
               // Two edits in one Apply still give a single question. The image folder is kept in
               // two places, the record and the common parameters, and both must hold the new
               // path.
               d->lineEditIMAGEPATH->setText(QStringLiteral("/pictures/new"));
               d->spinBoxMARK->setValue(12);
           })
        << true
        << Check([](const UserSettings &s) {
               QCOMPARE(s.imagePath, QStringLiteral("/pictures/new"));
               QCOMPARE(s.DefMarkerSize, 12);
               QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath)).toString(),
                        QStringLiteral("/pictures/new"));
           })
        << 1 << false;
    QTest::newRow("precision reaches the calibration")
        << none << Edit([](coreSettings *d) { d->spinBoxPRECISION->setValue(4); }) << true
        << Check([](const UserSettings &s) {
               // Apply hands the precision to the calibration in use as well as to the record, so
               // no restart is asked for.
               QCOMPARE(s.precisionNumber, 4);
               QCOMPARE(globalCalibration->precisionNumber, 4);
           })
        << 0 << false;
    QTest::newRow("Escape stores nothing")
        << Prepare([](UserSettings &s) { s.GridX = 12.7; })
        << Edit([](coreSettings *d) {
               // The record must keep what it held after login: 75, oxStyle and 8. GridX keeps
               // 12.7 too, although its box could only show 12, so merely opening the dialog
               // writes nothing back.
               d->spinBoxJPEG->setValue(30);
               d->comboBoxSTYLE->setCurrentIndex(3);
               d->spinBoxMARK->setValue(14);
           })
        << false
        << Check([](const UserSettings &s) {
               QCOMPARE(s.DevExtendFlags, 75);
               QCOMPARE(s.style, QStringLiteral("oxStyle"));
               QCOMPARE(s.DefMarkerSize, 8);
               QCOMPARE(s.GridX, 12.7);
           })
        << 0 << false;
}

void tst_ConfigApp::configApp()
{
    QFETCH(Prepare, prepare);
    QFETCH(Edit, edit);
    QFETCH(bool, apply);
    QFETCH(Check, check);
    QFETCH(int, warnings);
    QFETCH(bool, gridRebuilt);

    auto window = logIn(QStringLiteral("Cora"));
    // This has to come before the dialog opens, because the dialog shows the values the record
    // holds at that moment.
    prepare(window->userSettings());
    // A step that only a rebuild from the settings replaces.
    window->scene()->SetGridUpdateSize(30, 30, 1.0);
    // The value -5 marks "not touched". After Apply the table must have the record's model, for
    // instance 7 in the row that stores 7; after Escape it must still be -5.
    resultsTable()->setReportModel(-5);

    runDialog(window.get(), edit, apply);

    // The comparisons run inside the row's function, so a failing one leaves that function and is
    // recorded, while the checks below still run.
    check(window->userSettings());
    QCOMPARE(m_questions.size(), warnings);
    for (const OperatorQuestion &q : std::as_const(m_questions)) {
        QCOMPARE(q.title, QStringLiteral("ConfigApp"));
        QCOMPARE(q.text, QStringLiteral("You need to restart application to apply changes"));
    }
    // A step still at 30 x 30 means that the grid was left alone; another step means that it was
    // built anew from the settings.
    QCOMPARE(window->scene()->gridStep() != QSize(30, 30), gridRebuilt);
    QCOMPARE(resultsTable()->reportModel(), apply ? window->userSettings().reportModel : -5);
    // Neither the dialog nor a message box may be left waiting for input.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ConfigApp::folderButtons_data()
{
    // The first two columns are object names, looked up in the dialog with findChild. An empty
    // answer stands for a cancelled folder question.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("answer");

    QTest::newRow("documents") << "pushButtonDOCPATH" << "lineEditDOCPATH" << "Select Document Folder" << "/chosen/docs";
    QTest::newRow("images") << "pushButtonIMAGEPATH" << "lineEditIMAGEPATH" << "Select Image Folder" << "/chosen/pics";
    QTest::newRow("smileys") << "pushButtonSMILEYSPATH" << "lineEditSMILEYSPATH" << "Select User Folder" << "/chosen/user";
    QTest::newRow("cancelled keeps the folder") << "pushButtonIMAGEPATH" << "lineEditIMAGEPATH" << "Select Image Folder" << "";
}

// Each folder button asks from the folder its edit shows; a chosen folder replaces the edit's text.
void tst_ConfigApp::folderButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, edit);
    QFETCH(QString, caption);
    QFETCH(QString, answer);

    auto window = logIn(QStringLiteral("Cora"));
    UserSettings &settings = window->userSettings();
    // The three folders differ, so a button wired to another button's edit would ask from a folder
    // the comparison below does not accept.
    settings.docPath = QStringLiteral("/start/docs");
    settings.imagePath = QStringLiteral("/start/pics");
    settings.userPath = QStringLiteral("/start/user");
    QStringList asked;
    // The handler answers in place of a file dialog and refers to local variables of this test, so
    // it is taken away again before they go out of scope.
    setAskOpenFileHandler([&](const QString &title, const QString &folder, const QString &) {
        asked << title << folder;
        return answer;
    });
    QString shownBefore;
    QString shownAfter;
    runDialog(window.get(), [&](coreSettings *d) {
        // The texts are read while the dialog is open. If the edit is not found, the lambda
        // returns early, Escape still closes the dialog, and the empty shownBefore fails the test
        // further down.
        auto *field = d->findChild<QLineEdit *>(edit);
        QVERIFY(field);
        shownBefore = field->text();
        QTest::mouseClick(d->findChild<QPushButton *>(button), Qt::LeftButton);
        shownAfter = field->text();
    }, false);
    setAskOpenFileHandler({});

    // Each question adds a title and a folder, so two entries mean exactly one question. The
    // folder has to be the text shown before the click.
    QCOMPARE(asked, (QStringList{caption, shownBefore}));
    QVERIFY(shownBefore.startsWith(QStringLiteral("/start/")));
    QCOMPARE(shownAfter, answer.isEmpty() ? shownBefore : answer);
}

void tst_ConfigApp::reportHeaderOnlyForTheAdministrator_data()
{
    // The header button depends on the mode alone: it is disabled at 2 and enabled at 3 and at 4,
    // so the rule is a lower bound, not equality with 3.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("user") << 2 << false;
    QTest::newRow("administrator") << 3 << true;
    QTest::newRow("above administrator") << 4 << true;
}

void tst_ConfigApp::reportHeaderOnlyForTheAdministrator()
{
    QFETCH(int, mode);
    UserSettings settings;
    coreSettings dialog(nullptr, &settings, mode, SystemFigures());
    QTEST(dialog.HEADERbutton->isEnabled(), "enabled");
    QVERIFY(dialog.APPLYButton->isEnabled());
}

void tst_ConfigApp::withoutRecordOnlyFigures()
{
    SystemFigures figures;
    figures.status.memoryLoad = 42;
    // Mode 3 would enable the header button, but without a record there is nothing to edit, so it
    // is disabled along with Apply and the colour chooser. The memory figure is still shown.
    coreSettings dialog(nullptr, nullptr, 3, figures);
    QVERIFY(!dialog.APPLYButton->isEnabled());
    QVERIFY(!dialog.HEADERbutton->isEnabled());
    QVERIFY(!dialog.colorChooserDefault->isEnabled());
    QCOMPARE(dialog.colorChooserDefault->text(), QStringLiteral("color"));
    QVERIFY(dialog.spinBoxJPEG->isEnabled());
    QCOMPARE(dialog.progressBarMemoryUsed->value(), 42);
    // Pressing APPLY is refused by the disabled button; the slot itself writes nothing either.
    dialog.closingOK();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// 64-bit figures: nothing wraps at 4 GiB, the bars are percentages, sizes show in KiB.
void tst_ConfigApp::figuresAbove32BitsInKiB()
{
    SystemFigures f;
    // The free share is 3 * 2^45 of 2^47, which is three quarters. Both numbers are beyond 32
    // bits, so a narrower step on the way would give another percentage.
    f.status.totalVirtual = quint64(1) << 47;
    f.status.availableVirtual = quint64(3) << 45;  // 75 %
    // Working set sizes come in bytes: 5 * 2^32 divided by 1024 is 20971520 KiB, and 6 * 2^32
    // gives 25165824.
    f.process.workingSet = quint64(5) << 32;  // 20 GiB
    f.process.peakWorkingSet = quint64(6) << 32;
    f.performance.pageSize = 4096;
    // Commit, cache and kernel figures are counted in pages of 4096 bytes, so the dialog
    // multiplies them by 4 to get KiB: 4 * 2^20 pages become 16777216, and 256 kernel pages become
    // 1024.
    f.performance.commitLimit = quint64(4) << 20;  // 16 GiB in pages
    f.performance.commitTotal = quint64(1) << 20;  // 25 %
    f.performance.commitPeak = quint64(3) << 20;
    f.performance.systemCache = quint64(2) << 20;
    f.performance.kernelTotal = 256;
    // Handles, threads and processes are plain counts and appear without any conversion.
    f.performance.handleCount = 5536;
    f.performance.threadCount = 1234;
    f.performance.processCount = 321;
    coreSettings dialog(nullptr, nullptr, 3, f);
    QCOMPARE(dialog.progressBarMemoryFree->value(), 75);
    QCOMPARE(dialog.progressBarMemoryReserved->value(), 25);
    QCOMPARE(dialog.lineEditWorkingSize->text(), QStringLiteral("20971520"));
    QCOMPARE(dialog.lineEditWorkingPeak->text(), QStringLiteral("25165824"));
    QCOMPARE(dialog.lineEditCommitLimit->text(), QStringLiteral("16777216"));
    QCOMPARE(dialog.lineEditCommitTotal->text(), QStringLiteral("4194304"));
    QCOMPARE(dialog.lineEditCommitPeak->text(), QStringLiteral("12582912"));
    QCOMPARE(dialog.lineEditSysCache->text(), QStringLiteral("8388608"));
    QCOMPARE(dialog.lineEditKernelTotal->text(), QStringLiteral("1024"));
    QCOMPARE(dialog.lineEditHandleCount->text(), QStringLiteral("5536"));
    QCOMPARE(dialog.lineEditThreadCount->text(), QStringLiteral("1234"));
    QCOMPARE(dialog.lineEditProcessCount->text(), QStringLiteral("321"));
    QVERIFY(dialog.lineEditBuffering->text().isEmpty());
    QVERIFY(!dialog.lineEditWorkingSize->isEnabled());
}

QTEST_MAIN(tst_ConfigApp)
#include "tst_configapp.moc"
