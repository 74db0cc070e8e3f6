/*
 * Drives a complete main window through its life: start in a fresh data root, login, work with
 * settings, pages, zoom and calibration, and close. A test puts its files under home() first and
 * then builds the window, since the login and the loading of settings happen inside the
 * constructor. Questions to the operator are gathered in m_questions and answered with m_answer.
 * closeApp() saves the settings, so tests that look at saved files call it before they drop the
 * window. With OPTRIX_PAGE_PROBE set, the same program runs no tests and prints its default page
 * size instead.
 */
#include "framework/abstractbaseitem.h"
#include "boxitem.h"
#include "calibration.h"
#include "framework/commonparams.h"
#include "config/adminpassworddialog.h"
#include "config/loginpasswords.h"
#include "menuentries.h"
#include "windowfixture.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "scene/scenehost.h"
#include "results/tableview.h"
#include "shell/oxdockwidget.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarimages.h"
#include "dockpages/toolbarprocess.h"
#include "system/systeminfo.h"
#include "video/videopluginloader.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDate>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include "views/graphicsview.h"
#include "testfiles.h"
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPrinter>
#include <QProcess>
#include <QStatusBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <unistd.h>

// Each test gets a data root and a home of its own; questions are answered by a script.
class tst_MainWindow : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    // Qt Test finds init() and cleanup() by name and runs them around each test function, and once
    // more for each row of a data table, so every row starts from an empty home.
    void init();
    void cleanup();
    void emptyHomeGetsFoldersAndDefaults();
    void existingMonitorCalibrationKept();
    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // ending; the two names have to be changed together or the test runs without its rows.
    void login_data();
    void login();
    void damagedAdministratorEntryOpensNothing();
    void emptyPasswordIsThePlainUserLogin();
    void passwordFileWithoutValidEntryOpensUserModeOnly();
    void damagedSettingsKeptAndSaidOnce_data();
    void damagedSettingsKeptAndSaidOnce();
    void damagedRememberedCalibration_data();
    void damagedRememberedCalibration();
    void rememberedCalibrationReadWhateverItsName_data();
    void rememberedCalibrationReadWhateverItsName();
    void typedPasswordThatOpensNothingMoreIsSaid_data();
    void typedPasswordThatOpensNothingMoreIsSaid();
    void administratorChangesThePasswordInTheWindow();
    void unsafeIdentifierRefused_data();
    void unsafeIdentifierRefused();
    void newEntryEmptiesTheIdentifierBox();
    void unattendedStartNeverAsks();
    void detectionCountsTold_data();
    void detectionCountsTold();
    void startupEmitsNoQtWarning();
    void closeAppWritesSettingsOnce();
    void failedSaveAtExitIsSaid();
    void loadedSettingsReachTheItemLibrary();
    void openAndCloseFiftyTimes();
    void cancelKeepsTheWindowOpen();
    void identifierList();
    void optionalPages_data();
    void optionalPages();
    void cameraPageStaysLastThroughRebuild();
    void libraryFoldersHeldOnceAcrossSessions_data();
    void libraryFoldersHeldOnceAcrossSessions();
    void dockAreaShownAndStored();
    void scaleLabel_data();
    void scaleLabel();
    void scaleLabelFollowsZoomCommands();
    void statusBarToggleTwiceRestores();
    void defaultPageSize_data();
    void defaultPageSize();
    void pageSizeFollowsTheLocale_data();
    void pageSizeFollowsTheLocale();
    void cameraPluginsComeAfterTheFirstPaint();
    void videoMenuOpenedFirstBringsTheCameraPlugins();

private:
    // Returns a window that has already been through the login, and replaces m_questions with what
    // was asked during that start.
    std::unique_ptr<MainWindow> makeWindow(const QString &identifier, const QString &password);
    QString home() const { return m_home->path(); }

    // The button given as the answer to each question. The handler reads it at the moment of the
    // question, so a test can change it between two calls.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

void tst_MainWindow::init()
{
    // The folder has to exist before useHome() is given its path. Replacing m_home also removes
    // the folder of the test before, as a QTemporaryDir deletes its folder when it goes.
    m_home = std::make_unique<QTemporaryDir>();
    useHome(m_home->path());
    m_questions.clear();
    m_answer = QMessageBox::Ok;
    // The question is recorded before it is answered, and no box is opened, so a test cannot hang
    // on a modal dialog. Tests that need another button set m_answer; they need no handler of
    // their own.
    setAskOperatorHandler([this](const OperatorQuestion &q) {
        m_questions << q;
        return m_answer;
    });
}

void tst_MainWindow::cleanup()
{
    // Runs after a failed test as well, so what a test changed through the fixture does not depend
    // on the test reaching its end.
    tearDownHome();
}

// The questions of the start stay in m_questions: many tests here are about them.
std::unique_ptr<MainWindow> tst_MainWindow::makeWindow(const QString &identifier, const QString &password)
{
    // logIn() gathers the questions of the start in m_startQuestions. Copying them over
    // m_questions drops whatever a test had gathered before, so a test that wants only later
    // questions clears the list after this call.
    auto window = logIn(identifier, password);
    m_questions = m_startQuestions;
    return window;
}

void tst_MainWindow::emptyHomeGetsFoldersAndDefaults()
{
    // The date is taken on both sides of the start because the window makes a folder named after
    // the day; a run that crosses midnight may find it under either date.
    const QDate before = QDate::currentDate();
    auto window = makeWindow(QStringLiteral("Tester"), QString());
    const QDate after = QDate::currentDate();
    for (const QString &folder : {QStringLiteral("Cameras"), QStringLiteral("Settings"), QStringLiteral("Smileys"),
                                  QStringLiteral("HelpDOC_en"), QStringLiteral("Translations"),
                                  QStringLiteral("Documents/Optrix"), QStringLiteral("Pictures/Optrix")})
        QVERIFY2(QDir(home() + QLatin1Char('/') + folder).exists(), qPrintable(folder));
    // The day's snapshot folder, of the day the window was made (either side of midnight).
    const QString snaps = home() + QStringLiteral("/Pictures/Optrix/snap_");
    QVERIFY(QDir(snaps + before.toString(QStringLiteral("yyyy.MM.dd"))).exists()
            || QDir(snaps + after.toString(QStringLiteral("yyyy.MM.dd"))).exists());

    const QString cal = home() + QStringLiteral("/Calibrations/Monitor.cal");
    QVERIFY(QFile::exists(cal));
    // The root element is read with the external program xmllint, not with the application's own
    // reader, so a writer and a reader that share a mistake cannot agree with each other. Where
    // xmllint cannot be started, waitForFinished() returns false and the test fails.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("name(/*)"), cal});
    QVERIFY(xmllint.waitForFinished());
    QCOMPARE(QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed(), QStringLiteral("QuantivueCalib"));

    QStringList titles;
    // Each question of this start has to be the folder note; a box of another kind fails here,
    // before the titles are compared.
    for (const OperatorQuestion &q : std::as_const(m_questions)) {
        QCOMPARE(q.text, QStringLiteral("Folder created as empty"));
        titles << q.title;
    }
    // The stamp folder is filled from the pictures beside the program; no guide is shipped beside
    // this test, so Help has nothing to list. The translations' folder is made without a word.
    QCOMPARE(titles, (QStringList{"Documentation"}));
    QVERIFY(QFile::exists(home() + QStringLiteral("/Smileys/nota.png")));

    OxDockWidget *dock = window->cameraDock();
    QStringList pages;
    for (int i = 0; i < dock->count(); ++i)
        pages << dock->pageTitle(i);
    // With default settings the image library and multifocus pages are made, while WShed and
    // Hardness are left out. The order matters as well as the names, and the first page is the
    // current one.
    QCOMPARE(pages, (QStringList{"Tools", "Calib", "LibImages", "MFocus"}));
    QCOMPARE(dock->currentIndex(), 0);

    QVERIFY(!window->statusBar()->isHidden());
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("positionLabel"))->text(), QStringLiteral("X: Y:"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text(), QStringLiteral("Help"));
    QCOMPARE(window->mainView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Before a picture is loaded the underlay is a white image of the size the calibration gives
    // for the camera. The first and the last pixel are looked at, so an image filled only in part
    // would show at the second one.
    const QImage underlay = window->scene()->getUnderlayImage();
    QCOMPARE(underlay.width(), int(globalCalibration->cameraState.imageWidth));
    QCOMPARE(underlay.height(), int(globalCalibration->cameraState.imageHeight));
    QCOMPARE(underlay.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(underlay.pixelColor(underlay.width() - 1, underlay.height() - 1), QColor(Qt::white));

    QCOMPARE(window->userSettings().userName, QStringLiteral("Tester"));
    QCOMPARE(globalCalibration->operatorName, QStringLiteral("Tester"));
    // The login leaves no password in the user's settings, which are later written to disk.
    QVERIFY(window->userSettings().passwordList.isEmpty());
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(MesureScene::mainScene(), window->scene());
    QCOMPARE(window->scene()->parent(), window.get());
    QCOMPARE(window->scene()->host(), window->sceneHost());
    // A QPointer turns null when its object is deleted, so these two show after reset() that the
    // window took its scene and its results table along. They must be taken before the window
    // goes.
    QPointer<MesureScene> scene = window->scene();
    QPointer<tableview> table = resultsTable();
    QVERIFY(table);
    window.reset();
    // The global pointers have to be cleared too, or the next window in this process would meet
    // the address of a deleted one.
    QVERIFY(theMainWindow == nullptr);
    QVERIFY(scene.isNull());
    QVERIFY(table.isNull());
    QCOMPARE(MesureScene::mainScene(), nullptr);
}

// A first login of a new user once rewrote the shared default calibration.
void tst_MainWindow::existingMonitorCalibrationKept()
{
    QDir(home()).mkpath(QStringLiteral("Calibrations"));
    const QString cal = home() + QStringLiteral("/Calibrations/Monitor.cal");
    QFile file(cal);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<QuantivueCalib/>\n");
    // The file must be closed before the window starts: until then the text may sit in the QFile's
    // buffer and the start would find an empty calibration.
    file.close();
    auto window = makeWindow(QStringLiteral("Newcomer"), QString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte for byte the same: reading the file and saving it again in another layout would also
    // fail here.
    QCOMPARE(file.readAll(), QByteArray("<QuantivueCalib/>\n"));
}

void tst_MainWindow::login_data()
{
    // Mode 3 is the administrator and mode 2 the plain user. Only the first password entry opens
    // mode 3: "wexo" is a valid entry too, but the second one, and so opens mode 2 just as a wrong
    // password does. Capitals make no difference.
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("modeText");
    QTest::newRow("administrator") << "qorvt" << 3 << " Administrator Mode ";
    QTest::newRow("administrator in capitals") << "QORVT" << 3 << " Administrator Mode ";
    QTest::newRow("empty") << "" << 2 << " User Mode ";
    QTest::newRow("second entry is no administrator") << "wexo" << 2 << " User Mode ";
    QTest::newRow("wrong") << "guess" << 2 << " User Mode ";
}

void tst_MainWindow::login()
{
    QFETCH(QString, password);
    auto window = makeWindow(QStringLiteral("Alice"), password);
    // QTEST compares with the column of that name in the current row, so the expected mode needs
    // no variable of its own.
    QTEST(window->applicationMode(), "mode");
    QFETCH(QString, modeText);
    QVERIFY2(window->windowTitle().contains(modeText), qPrintable(window->windowTitle()));
    QVERIFY(window->userSettings().passwordList.isEmpty());
    // The tool tip of the password field must not give the built-in password away.
    QVERIFY(!window->loginDialog()->passwordEdit->toolTip().contains(QStringLiteral("qorvt")));
}

// Logs in the way the operator does: the dialog shown, the password typed, Login clicked.
static void typeLogin(LoginDialog *dialog, const QString &identifier, const QString &password)
{
    dialog->show();
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but its caller
    // goes on with a login that was not pressed.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->identifierBox->setEditText(identifier);
    // The password goes in as key strokes, so the line edit's own key handling is part of the
    // test, while the identifier is set in one step.
    QTest::keyClicks(dialog->passwordEdit, password);
    QPushButton *login = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(login, Qt::LeftButton);
}

// Shared by two tests: one expects this note after a wrong password, the other makes sure that a
// damaged password file is not blamed on the operator's typing.
static const QString wrongPasswordNote = QStringLiteral("User mode opened: the password is not the administrator's");

void tst_MainWindow::typedPasswordThatOpensNothingMoreIsSaid_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("said");
    // The note is due when something was typed and mode 3 did not open. An empty password also
    // ends in mode 2, but is a choice and not a mistake, so nothing is said.
    QTest::newRow("wrong") << "Administrator" << 2 << true;
    QTest::newRow("second entry") << "wexo" << 2 << true;
    QTest::newRow("empty: the plain user login") << "" << 2 << false;
    QTest::newRow("administrator") << "qorvt" << 3 << false;
}

void tst_MainWindow::typedPasswordThatOpensNothingMoreIsSaid()
{
    QFETCH(QString, password);
    // The script has to be in place before the constructor, which runs the login. The password is
    // captured by value, so the script does not depend on the variable of the test.
    MainWindow::setLoginScript([password](LoginDialog *dialog) { typeLogin(dialog, QStringLiteral("Alice"), password); });
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
    QTEST(window->applicationMode(), "mode");
    const QString status = window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text();
    QFETCH(bool, said);
    QCOMPARE(status.contains(wrongPasswordNote), said);
}

// In the administrator mode an entry beside "Config" sets a new administrator password; the
// next login takes the new one and no longer the old one. The user mode has no such entry.
void tst_MainWindow::administratorChangesThePasswordInTheWindow()
{
    // The hash of the second entry as it stood before the change. It is compared at the end to
    // show that a new administrator password replaces entry 0 and leaves entry 1 alone.
    const QString second = LoginPasswords::load().value(1);
    auto window = makeWindow(QStringLiteral("Alice"), QStringLiteral("qorvt"));
    QCOMPARE(window->applicationMode(), 3);
    auto *entry = window->findChild<QAction *>(QStringLiteral("adminPasswordAction"));
    QVERIFY(entry && entry->isVisible());
    QMenu *utils = nullptr;
    // Looks for the menu that holds the entry instead of naming the menu, so the test does not
    // depend on the menu's title, only on the entry's neighbour.
    for (QAction *menu : window->menuBar()->actions())
        if (menu->menu() && menu->menu()->actions().contains(entry))
            utils = menu->menu();
    QVERIFY(utils);
    const QList<QAction *> entries = utils->actions();
    QCOMPARE(entries.at(entries.indexOf(entry) - 1)->text(), QStringLiteral("Config"));

    bool typed = false;
    // The timer must be set before trigger(), because the dialog is modal and trigger() does not
    // return until it is closed. The lambda runs inside the dialog's own event loop. If no such
    // dialog is active it does nothing, and typed stays false for the check below.
    QTimer::singleShot(0, this, [&typed] {
        auto *dialog = qobject_cast<AdminPasswordDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The two entries differ in the last letter alone, "N3w-pass" against "N3w-pasx".
        // Backspace and "s" then make them equal, which is the state in which OK can be clicked.
        QTest::keyClicks(dialog->passwordEdit, QStringLiteral("N3w-pass"));
        QTest::keyClicks(dialog->repeatEdit, QStringLiteral("N3w-pasx"));
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        // Two entries that differ are refused.
        typed = !ok->isEnabled() && !dialog->statusLabel->text().isEmpty();
        QTest::keyClick(dialog->repeatEdit, Qt::Key_Backspace);
        QTest::keyClicks(dialog->repeatEdit, QStringLiteral("s"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    entry->trigger();
    QVERIFY(typed);
    // matchingEntry() gives the index of the entry that fits, or -1 for none. The new password is
    // found at 0 although it is typed here with a small "n", and the old one is no longer found at
    // all.
    const QStringList hashes = LoginPasswords::load();
    QCOMPARE(LoginPasswords::matchingEntry(QStringLiteral("n3w-pass"), hashes), 0);
    QCOMPARE(LoginPasswords::matchingEntry(QStringLiteral("qorvt"), hashes), -1);
    QCOMPARE(hashes.value(1), second);
    // The old window goes before the next one is made. In a plain assignment the new window would
    // be built first, and two main windows would share the global pointers for a while.
    window.reset();

    // A third spelling of the same password, in capitals, now through the whole login and not only
    // through the comparison.
    window = makeWindow(QStringLiteral("Alice"), QStringLiteral("N3W-PASS"));
    QCOMPARE(window->applicationMode(), 3);
    window.reset();
    window = makeWindow(QStringLiteral("Alice"), QStringLiteral("qorvt"));
    QCOMPARE(window->applicationMode(), 2);
    // The action still exists in user mode and is merely hidden, so findChild() returns it and the
    // test can ask for its visibility.
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("adminPasswordAction"))->isVisible());
}

// A damaged administrator entry once dropped out of the list, and the user entry took its place.
void tst_MainWindow::damagedAdministratorEntryOpensNothing()
{
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    QFile logins(LoginPasswords::fileName());
    QVERIFY(logins.open(QIODevice::WriteOnly));
    // Entry 0 cannot be used and entry 1 is a valid hash of "wexo". If the list closed the gap,
    // "wexo" would move from index 1 to index 0 and open mode 3; as the entries keep their places
    // it opens mode 2.
    logins.write("PASSWORD0=pbkdf2-sha256$100000$damaged\nPASSWORD1=" + LoginPasswords::hash("wexo", 1000).toLatin1()
                 + "\n");
    logins.close();
    // The message is announced before the start that causes it. Qt Test also fails the test when
    // an announced message does not come, so this line checks the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("entry 0 of .*logins.cfg is damaged"));
    auto window = makeWindow(QStringLiteral("Alice"), QStringLiteral("wexo"));
    QCOMPARE(window->applicationMode(), 2);
}

// The empty password opens the user mode whatever the file holds: no key is derived for it (the
// derivation held a single-core start up by a good part).
void tst_MainWindow::emptyPasswordIsThePlainUserLogin()
{
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    // Entry 0 is made from the empty password, so a login that compared the typed text with the
    // file would find a match at index 0 and open mode 3. Mode 2 shows that the empty password is
    // settled before the file counts.
    writeFile(LoginPasswords::fileName(), "PASSWORD0=" + LoginPasswords::hash(QString(), 1000).toLatin1() + "\n");
    auto window = makeWindow(QStringLiteral("Alice"), QString());
    QCOMPARE(window->applicationMode(), 2);
    QVERIFY(window->windowTitle().contains(QStringLiteral(" User Mode ")));
}

// A password file that holds no valid entry once opened the built-in passwords instead.
void tst_MainWindow::passwordFileWithoutValidEntryOpensUserModeOnly()
{
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    QFile logins(LoginPasswords::fileName());
    QVERIFY(logins.open(QIODevice::WriteOnly));
    // The password stands here as plain text instead of a hash, which makes the entry invalid. It
    // is also the built-in administrator password, so a fallback to the built-in list would show
    // as mode 3.
    logins.write("PASSWORD0=qorvt\n");
    logins.close();
    // One ignoreMessage() covers one message, so the pair has to be announced anew before each
    // step that reads the damaged file.
    const auto expectWarnings = [] {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("entry 0 of .*logins.cfg is damaged"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("logins.cfg holds no valid entry"));
    };
    const QString note = QStringLiteral("User mode only: the password file %1 holds no valid entry")
                             .arg(LoginPasswords::fileName());
    auto status = [](MainWindow *window) {
        return window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text();
    };
    // Both the built-in administrator password and the empty one have to end in mode 2 with the
    // note about the file. The window is destroyed at the end of each pass, before the next one
    // starts.
    for (const QString &password : {QStringLiteral("qorvt"), QString()}) {
        expectWarnings();
        auto window = makeWindow(QStringLiteral("Alice"), password);
        QCOMPARE(window->applicationMode(), 2);
        QVERIFY2(status(window.get()).contains(note), qPrintable(status(window.get())));
        QVERIFY(!status(window.get()).contains(wrongPasswordNote));
    }
    // Until the administrator sets a password again, as "Optrix --set-admin-password" does.
    expectWarnings();
    // Setting a password repairs the file: the next login opens mode 3 and the note is gone. The
    // warnings are announced before this call, while the invalid entry is still on the disk.
    QVERIFY(LoginPasswords::setAdministrator(QStringLiteral("N3w-pass")));
    auto window = makeWindow(QStringLiteral("Alice"), QStringLiteral("n3w-pass"));
    QCOMPARE(window->applicationMode(), 3);
    QVERIFY(!status(window.get()).contains(note));
    window.reset();
    // A missing file is a first start: the built-in passwords, written to a new file.
    QVERIFY(QFile::remove(LoginPasswords::fileName()));
    // A missing file and a file without valid entries are different cases: here the same password
    // that was refused above opens mode 3 again, and the file is written.
    window = makeWindow(QStringLiteral("Alice"), QStringLiteral("qorvt"));
    QCOMPARE(window->applicationMode(), 3);
    QVERIFY(QFile::exists(LoginPasswords::fileName()));
}

void tst_MainWindow::damagedSettingsKeptAndSaidOnce_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("login dialog") << false;
    QTest::newRow("unattended") << true;
}

// A truncated settings file was once ignored and written over with defaults at exit, with one
// line on standard error.
void tst_MainWindow::damagedSettingsKeptAndSaidOnce()
{
    // Both ways of starting have to treat a damaged file alike; they differ only in whether a
    // question may be asked.
    QFETCH(bool, unattended);
    const QString settings = home() + QStringLiteral("/Settings/");
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    // Two files that break off in the middle, one inside an attribute's name and one inside its
    // value. Both kinds of file a user has here, settings and shortcuts, have to be kept.
    const QMap<QString, QByteArray> damaged{
        {QStringLiteral("Bob.xml"), "<?xml version=\"1.0\"?>\n<Optrix><application><settings GridX=\"7\" Gri"},
        {QStringLiteral("Bob_Keys.xml"), "<?xml version=\"1.0\"?>\n<Optrix><application><settings ReadDoc=\"F9"}};
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
        QFile file(settings + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    // Used twice, for the start that meets the damage and for the one after it. The variable is
    // set just around the constructor, so that no later start in this process takes its user from
    // it.
    auto start = [&] {
        if (!unattended)
            return makeWindow(QStringLiteral("Bob"), QString());
        qputenv("OPTRIX_LOGIN_USER", "Bob");
        auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QStringLiteral("user"));
        qunsetenv("OPTRIX_LOGIN_USER");
        return window;
    };
    const QDate before = QDate::currentDate();
    auto window = start();
    const QDate after = QDate::currentDate();
    QString status = window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text();
    QMap<QString, QString> keptAs;
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
        // Named by the day it was kept, either side of midnight.
        QString kept = settings + it.key() + QStringLiteral(".damaged-") + after.toString(Qt::ISODate);
        // The date after the start is tried first and the one before it second, which covers a
        // start across midnight. The name found is remembered in keptAs, because it is needed
        // again after the window has closed.
        if (!QFile::exists(kept))
            kept = settings + it.key() + QStringLiteral(".damaged-") + before.toString(Qt::ISODate);
        keptAs.insert(it.key(), kept);
        QFile file(kept);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(kept));
        // The copy holds the damaged text unchanged, so the operator can still rescue values from
        // it.
        QCOMPARE(file.readAll(), it.value());
        const QString note = QStringLiteral("Settings file %1 is damaged: kept as %2").arg(it.key(), kept);
        // Exactly one: zero would mean a silent loss, two would mean the same file reported by two
        // readers.
        QCOMPARE(status.count(note), 1);
    }
    // The damage belongs in the status bar and not in a box. With the login dialog other questions
    // may come on a fresh home; unattended there must be none at all.
    for (const OperatorQuestion &q : std::as_const(m_questions))
        QVERIFY2(!q.text.contains(QStringLiteral("damaged")), qPrintable(q.text));
    if (unattended)
        QVERIFY(m_questions.isEmpty());
    // Closing writes the new settings under the original names. This is the moment at which a
    // damaged file would be lost if it had not been set aside at the start.
    window->closeApp();
    window.reset();

    // The new files are whole, the damaged ones still beside them, and the next start says nothing.
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
        QDomDocument doc;
        QFile file(settings + it.key());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // setContent() fails on text that is not well-formed XML, so this tells a newly written
        // file from the truncated one.
        QVERIFY(doc.setContent(&file));
        QFile kept(keptAs.value(it.key()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), it.value());
    }
    window = start();
    status = window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text();
    QVERIFY2(!status.contains(QStringLiteral("damaged")), qPrintable(status));
    // Still two after the second start: whole files are not set aside, and the kept ones are
    // neither removed nor copied again.
    QCOMPARE(QDir(settings).entryList({QStringLiteral("*.damaged-*")}).size(), 2);
}

void tst_MainWindow::damagedRememberedCalibration_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("login dialog: the operator is told by a box") << false;
    QTest::newRow("unattended: status bar, no box") << true;
}

// The calibration a user worked with last is loaded at the start; a damaged one once showed a
// box even when no one was there to close it.
void tst_MainWindow::damagedRememberedCalibration()
{
    QFETCH(bool, unattended);
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Calibrations")));
    // CALIB holds the calibration's name without folder and ending; "Broken" leads to
    // Calibrations/Broken.cal, written just below and cut off inside an attribute.
    writeFile(home() + QStringLiteral("/Settings/Eve.xml"), "<?xml version=\"1.0\"?>\n<Optrix><application><settings CALIB=\"Broken\"/></application></Optrix>\n");
    QFile cal(home() + QStringLiteral("/Calibrations/Broken.cal"));
    QVERIFY(cal.open(QIODevice::WriteOnly));
    cal.write("<QuantivueCalib><Calibration><calib calibrationFactor=\"0.5");
    cal.close();

    std::unique_ptr<MainWindow> window;
    if (unattended) {
        qputenv("OPTRIX_LOGIN_USER", "Eve");
        window = std::make_unique<MainWindow>(QStringLiteral("en"), QStringLiteral("user"));
        qunsetenv("OPTRIX_LOGIN_USER");
    } else {
        window = makeWindow(QStringLiteral("Eve"), QString());
    }
    const QString told = QStringLiteral("cannot be loaded: it is not valid XML");
    int boxes = 0;
    // The comparison adds 1 or 0. Title and text are both looked at, because a fresh home also
    // asks about its folders and those boxes must not be counted.
    for (const OperatorQuestion &q : std::as_const(m_questions))
        boxes += q.title == QLatin1String("Calibration") && q.text.contains(told);
    const QString status = window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text();
    // The same message takes one of two ways, never both: to the status bar when nobody can close
    // a box, or to a box when the operator is there.
    if (unattended) {
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(status.count(told), 1);
        QVERIFY2(status.contains(QStringLiteral("Calibration: The calibration file ")), qPrintable(status));
        QVERIFY(status.contains(QStringLiteral("Broken.cal")));
    } else {
        QCOMPARE(boxes, 1);
        QVERIFY(!status.contains(told));
    }
    // Chosen later from the calibration menu, the file is the operator's to hear of again.
    m_questions.clear();
    QAction *entry = nullptr;
    // Goes through the menu bar to the "Calibration" menu and takes the entry with the file's
    // name. A file that could not be loaded is still listed, so the operator can choose it.
    for (QAction *menu : window->menuBar()->actions())
        if (menu->menu() && menu->text() == QLatin1String("Calibration"))
            for (QAction *item : menu->menu()->actions())
                if (item->text() == QLatin1String("Broken.cal"))
                    entry = item;
    QVERIFY(entry);
    // A choice by hand asks even after an unattended start, so the silence belongs to the start
    // and not to the whole session.
    entry->trigger();
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().text.contains(told));
}

// The calibration a user worked with last is read at the start, also under the name of the
// built-in default, which a first start leaves: a real calibration saved as "Monitor" was once
// replaced by the default at every start.
void tst_MainWindow::rememberedCalibrationReadWhateverItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("millimetresPerPixel");
    // "Monitor" is the name under which a first start leaves the default calibration. The two rows
    // use different values, so each has to come from its own file.
    QTest::newRow("the built-in default's name") << "Monitor" << 0.5;
    QTest::newRow("a name of its own") << "Bench" << 0.25;
}

void tst_MainWindow::rememberedCalibrationReadWhateverItsName()
{
    QFETCH(QString, name);
    QFETCH(double, millimetresPerPixel);
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Calibrations")));
    writeFile(home() + QStringLiteral("/Settings/Ann.xml"), QStringLiteral("<?xml version=\"1.0\"?>\n<Optrix><application><settings CALIB=\"%1\"/></application></Optrix>\n")
                       .arg(name)
                       .toUtf8());
    {
        // The two scale fields are written as each other's inverse: 0.5 mm per pixel goes with 2
        // pixels per mm, and 0.25 with 4. The object lives in this block only, so the window can
        // get the values from nowhere but the file.
        Calibration saved(Calibration::DesktopMetrics{});
        saved.operationName = name;
        saved.pixelsPerCalibrationUnit = millimetresPerPixel;
        saved.pixelsPerMM = 1.0 / millimetresPerPixel;
        QString path = home() + QStringLiteral("/Calibrations/") + name + QStringLiteral(".cal");
        QVERIFY(saved.writeFile(path));
    }

    auto window = makeWindow(QStringLiteral("Ann"), QString());
    // Other questions are allowed on this fresh home; one about the calibration would mean that
    // the file was not accepted.
    for (const OperatorQuestion &q : std::as_const(m_questions))
        QVERIFY2(q.title != QLatin1String("Calibration"), qPrintable(q.text));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The name alone would not prove enough in the "Monitor" row, where the default has the same
    // name. The line measured below shows which values are in use.
    QCOMPARE(globalCalibration->operationName, name);

    // A line drawn across the view after the start.
    emit window->processBar()->setSelect(QStringLiteral("LineItem"), 0);
    GraphicsView *view = window->mainView();
    // At scale 1 a scene unit is one pixel of the view, so the drag from x = 100 to x = 200 gives
    // a line of about 100 pixels.
    view->resetScale();
    const QPoint from = view->mapFromScene(QPointF(100, 100));
    const QPoint to = view->mapFromScene(QPointF(200, 100));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // A move during a drag has no button as its cause but the left one held down, so the event is
    // built by hand with NoButton and LeftButton in those two places.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view->viewport()->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    AbstractBaseItem *line = nullptr;
    // The items of a scene are found by the class name in their meta object, so the test does not
    // need the header of the line class. Items that are no graphics objects give null in the cast
    // and are passed over.
    for (QGraphicsItem *item : window->scene()->items())
        if (auto *base = qobject_cast<AbstractBaseItem *>(item->toGraphicsObject());
            base && base->metaObject()->className() == QByteArray("LineItem"))
            line = base;
    QVERIFY(line);
    // The length in pixels may be off by one, because the end points were rounded to whole view
    // pixels. The length in millimetres is therefore compared with the measured pixels and not
    // with 100: 100 pixels give 50 mm at 0.5 and 25 mm at 0.25.
    const double pixels = line->accessmesureP(1);
    QVERIFY2(qAbs(pixels - 100) <= 1, qPrintable(QString::number(pixels)));
    QVERIFY2(qAbs(line->accessmesure(1) - pixels * millimetresPerPixel) < 1e-9,
             qPrintable(QStringLiteral("%1 mm for %2 px").arg(line->accessmesure(1)).arg(pixels)));
}

void tst_MainWindow::unsafeIdentifierRefused_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("reason");
    // The second column is a part of the refusal's text, quotation marks included, so the operator
    // is told which part of the name was not accepted.
    QTest::newRow("outside the Settings folder") << "../evil" << "\"..\"";
    QTest::newRow("another user's shortcut file") << "anna_Keys" << "\"_Keys\"";
    // Its files' names would be longer than a file name may be: its settings would be lost.
    QTest::newRow("longer than a file name") << QString(303, QLatin1Char('n')) << "at most 219 bytes";
}

void tst_MainWindow::unsafeIdentifierRefused()
{
    QFETCH(QString, identifier);
    QFETCH(QString, reason);
    const QString settings = home() + QStringLiteral("/Settings/");
    QVERIFY(QDir(home()).mkpath(QStringLiteral("Settings")));
    // As a user name, "anna_Keys" would have the settings file anna_Keys.xml, which is where the
    // user "anna" keeps her shortcuts. The exact bytes are kept here to show at the end that
    // nothing wrote over them.
    const QByteArray annaKeys = "<?xml version=\"1.0\"?><Optrix><application><settings ReadDoc=\"F9\"/></application></Optrix>\n";
    QFile keys(settings + QStringLiteral("anna_Keys.xml"));
    QVERIFY(keys.open(QIODevice::WriteOnly));
    keys.write(annaKeys);
    keys.close();

    auto window = makeWindow(identifier, QString());
    QVERIFY(!m_questions.isEmpty());
    // The refusal has to be the first question, before the notes about folders, because the start
    // goes on under another name.
    QCOMPARE(m_questions.first().title, QStringLiteral("Login"));
    QVERIFY2(m_questions.first().text.contains(reason), qPrintable(m_questions.first().text));
    // A refused identifier does not stop the start; the system's user name takes its place.
    QCOMPARE(window->userSettings().userName, SystemInfo::userName());
    // Settings are written at closing, so only after this call can the files show whether the
    // refused name was used for a path.
    window->closeApp();
    window.reset();
    // "../evil" taken from the Settings folder would lead to evil.xml directly in the home.
    QVERIFY(!QFile::exists(home() + QStringLiteral("/evil.xml")));
    QVERIFY(keys.open(QIODevice::ReadOnly));
    QCOMPARE(keys.readAll(), annaKeys);
}

// "..." stands for a new identifier; Login once met it as a name and refused it.
void tst_MainWindow::newEntryEmptiesTheIdentifierBox()
{
    // The start value differs from the expected empty text, so the check below cannot pass when
    // the script did not run.
    QString textAfterChoice = QStringLiteral("unset");
    bool editable = false;
    MainWindow::setLoginScript([&](LoginDialog *dialog) {
        QComboBox *box = dialog->identifierBox;
        const int last = box->count() - 1;
        QCOMPARE(box->itemText(last), QStringLiteral("..."));
        // A QComboBox emits activated() only for a choice by the user, not for setCurrentIndex(),
        // so the signal is emitted by hand after the index is set.
        box->setCurrentIndex(last);
        emit box->activated(last);
        textAfterChoice = box->currentText();
        editable = box->isEditable();
        // After the box has been emptied a new name is typed and accepted, which shows that "..."
        // itself is not taken for the name.
        box->setEditText(QStringLiteral("Newbie"));
        dialog->slotAcceptLogin();
    });
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QStringLiteral("user"));
    QCOMPARE(textAfterChoice, QString());
    QVERIFY(editable);
    QCOMPARE(window->userSettings().userName, QStringLiteral("Newbie"));
    QVERIFY(m_questions.size() == 1); // the help folder's note of a fresh data root, no refusal
}

// A start without the dialog once hung on the fresh data root's three folder boxes.
void tst_MainWindow::unattendedStartNeverAsks()
{
    // The variable is removed straight after the constructor and before the first check, because a
    // failed check leaves the function and would otherwise leave the variable set for the
    // following tests.
    qputenv("OPTRIX_LOGIN_USER", "Eve");
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QStringLiteral("user"));
    qunsetenv("OPTRIX_LOGIN_USER");
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(window->userSettings().userName, QStringLiteral("Eve"));
    const QString status = window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text();
    // The note about the folder is not lost without a dialog: it moves to the status bar, once,
    // with the folder's title.
    QCOMPARE(status.count(QStringLiteral("Folder created as empty")), 1);
    QVERIFY(status.contains(QStringLiteral("Documentation")));
}

void tst_MainWindow::detectionCountsTold_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("unattended") << true;
    QTest::newRow("with the login dialog") << false;
}

// What a detection left out is told in the status bar, and on standard error when nobody watches.
void tst_MainWindow::detectionCountsTold()
{
    QFETCH(bool, unattended);
    std::unique_ptr<MainWindow> window;
    if (unattended) {
        qputenv("OPTRIX_LOGIN_USER", "Eve");
        window = std::make_unique<MainWindow>(QStringLiteral("en"), QStringLiteral("user"));
        qunsetenv("OPTRIX_LOGIN_USER");
    } else {
        window = makeWindow(QStringLiteral("Eve"), QString());
    }
    // Five discs above the default minimum area of 400 px² and three under it.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The painter lives in a block of its own, so that it has finished with the picture before
        // the scene gets it.
        QPainter p(&picture);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A disc of radius 20 covers about 1257 px², well over the limit of 400. The centres are
        // 80 apart, at 40 to 360, so 40 pixels of white stay between two discs and they are not
        // found as one region.
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(40 + i * 80, 50), 20, 20);
        // Radius 5 gives about 79 px², under the limit. These discs lie 100 pixels below the
        // others, so they are separate regions too.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(40 + i * 80, 150), 5, 5);
    }
    window->scene()->setUnderlayImage(&picture, QPointF(0, 0));
    QAction *shapeArea = entry(window->processBar()->detectionsMenu(), QStringLiteral("ShapeArea"));
    QVERIFY(shapeArea);

    QTemporaryFile captured;
    QVERIFY(captured.open());
    // Standard error is redirected at the level of its descriptor, so that output is caught
    // whichever way it is written. Text still in the buffer is flushed first, or it would end up
    // in the captured file.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(captured.handle(), 2);
    // No check stands between here and the restoring of the descriptor: a failed one would return
    // and leave standard error going into the temporary file for the rest of the run.
    shapeArea->trigger();
    // Flushed again before the descriptor is put back, so that buffered text of the detection goes
    // to the file and not to the terminal.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its position with the file, which stands at the end of what
    // was written; without going back to the start nothing would be read.
    captured.seek(0);
    const QString written = QString::fromUtf8(captured.readAll());

    const QString told = QStringLiteral("8 regions: 5 kept, 3 under the minimum area (Config: #area)");
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text(), told);
    // The line break is part of the text looked for, so the message has to end its line. With an
    // operator at the window standard error stays free of it.
    QCOMPARE(written.count(told + QLatin1Char('\n')), unattended ? 1 : 0);
    window->closeApp();
}

namespace {
// A Qt message handler is a plain function and cannot hold state, so the list is a global; the
// test empties it before it installs the handler.
QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Debug and info messages are left out; warnings and anything graver are recorded.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
}
} // namespace

// The style sheets once failed to parse on every start.
void tst_MainWindow::startupEmitsNoQtWarning()
{
    g_warnings.clear();
    // The handler stays installed until the window in the inner block has been destroyed, so
    // warnings from closing down count as well. The handler before it is put back before the
    // comparison, which may leave the function.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    {
        auto window = makeWindow(QStringLiteral("Finn"), QString());
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    QCOMPARE(g_warnings, QStringList());
}

// The item library once kept the default folders and limits after a successful load.
void tst_MainWindow::loadedSettingsReachTheItemLibrary()
{
    // Both folder names contain a space, so the paths also have to survive saving and loading as a
    // whole.
    const QString images = home() + QStringLiteral("/my images");
    const QString documents = home() + QStringLiteral("/my documents");
    {
        auto window = makeWindow(QStringLiteral("Carla"), QString());
        // A reference to the window's own settings: the values set here are those which closeApp()
        // writes out below.
        UserSettings &settings = window->userSettings();
        settings.imagePath = images;
        settings.docPath = documents;
        settings.mMinAreaObjects = 37;
        settings.MaxObjects = 55;
        settings.MinFormLimit = 0.5;
        settings.MaxFormLimit = 1.5;
        settings.precisionNumber = 2000000000;
        window->closeApp();
    }
    // The common parameters outlive the window. Without this the image folder of the first session
    // could still be there, and the check below would pass even if the second start had handed
    // nothing over.
    setCommonParams(QStringLiteral("ImagePath"), QVariant());
    auto window = makeWindow(QStringLiteral("Carla"), QString());
    // These values are read from the common parameters and not from the window's settings, as it
    // is the step from the one to the other that is tested.
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath)).toString(), images);
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::DocPath)).toString(), documents);
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::MinArea)).toDouble(), 37.0);
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::MaxObjets)).toDouble(), 55.0);
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::MinFormLimit)).toDouble(), 0.5);
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::MaxFormLimit)).toDouble(), 1.5);
    QCOMPARE(getCommonParams(QString::fromLatin1(CommonParamsKey::UserName)).toString(), QStringLiteral("Carla"));
    // A stored precision beyond the settings' range is brought into it before any label uses it.
    QCOMPARE(globalCalibration->precisionNumber, Calibration::maxPrecisionNumber);
}

// Every window, page, scene and table goes with the main window: after a first cycle has filled
// Qt's caches, further cycles leave no widget and no scene behind.
void tst_MainWindow::openAndCloseFiftyTimes()
{
    // One full life of a window. It returns true when the scene, the results table and the global
    // scene pointer are all gone afterwards.
    auto cycle = [this] {
        auto window = makeWindow(QStringLiteral("Dora"), QString());
        window->show();
        QPointer<MesureScene> scene = window->scene();
        window->closeApp();
        window.reset();
        // Objects given to deleteLater() go only when their deferred delete event is delivered. No
        // event loop runs between the cycles, so the events are sent here; otherwise the counts
        // would grow by objects merely waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return scene.isNull() && resultsTable() == nullptr && MesureScene::mainScene() == nullptr;
    };
    QVERIFY(cycle());
    // Counted after the first cycle, so that what Qt makes once and keeps belongs to the starting
    // value. The 50 cycles that follow must not add a single widget.
    const qsizetype widgets = QApplication::allWidgets().size();
    const qsizetype topLevel = QApplication::topLevelWidgets().size();
    for (int i = 0; i < 50; ++i)
        QVERIFY2(cycle(), qPrintable(QString::number(i)));
    QCOMPARE(QApplication::allWidgets().size(), widgets);
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevel);
}

void tst_MainWindow::closeAppWritesSettingsOnce()
{
    auto window = makeWindow(QStringLiteral("Bob"), QString());
    window->show();
    window->closeApp();
    const QString settings = home() + QStringLiteral("/Settings/");
    // One closing writes the user's settings, shortcuts, functors and measures, and the start file
    // that all users share.
    for (const char *name : {"Bob.xml", "Bob_Keys.xml", "Bob_Functors.xml", "Bob_Mesures.xml", "maincfg.cfg"})
        QVERIFY2(QFile::exists(settings + QString::fromLatin1(name)), name);
    QFile startup(settings + QStringLiteral("maincfg.cfg"));
    QVERIFY(startup.open(QIODevice::ReadOnly));
    // The line breaks on both sides make this a whole line: "USER=Bobby" would not pass for
    // "USER=Bob".
    QVERIFY(startup.readAll().contains("\nUSER=Bob\n"));
    startup.close();

    // The files are removed so that a second write would bring them back. Neither another
    // closeApp() nor the destructor of the window may do that.
    QVERIFY(QFile::remove(settings + QStringLiteral("maincfg.cfg")));
    QVERIFY(QFile::remove(settings + QStringLiteral("Bob.xml")));
    window->closeApp();
    window.reset();
    QVERIFY(!QFile::exists(settings + QStringLiteral("maincfg.cfg")));
    QVERIFY(!QFile::exists(settings + QStringLiteral("Bob.xml")));
}

// A save at exit that fails is said while the window is still up, naming the file.
void tst_MainWindow::failedSaveAtExitIsSaid()
{
    auto window = makeWindow(QStringLiteral("Bob"), QString());
    window->show();
    const QString startup = home() + QStringLiteral("/Settings/maincfg.cfg");
    // A saved file may be there from the start and would be in the way of the folder made next.
    // Its removal is not checked, as it may just as well be missing.
    QFile::remove(startup);
    // A folder in its place: no save can replace it, whatever the account.
    QVERIFY(QDir().mkpath(startup));
    // Questions of the start are dropped, so the count below is that of the closing alone.
    m_questions.clear();
    window->closeApp();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().text,
             QStringLiteral("The settings could not be saved in %1").arg(QDir::toNativeSeparators(startup)));
    // The destructor after closeApp() must not try the save again, or the operator would be told a
    // second time with the window already gone.
    window.reset();
    QCOMPARE(m_questions.size(), 1);
    // One file that cannot be written does not keep the others from being saved.
    QVERIFY(QFileInfo(home() + QStringLiteral("/Settings/Bob.xml")).isFile());
}

// Cancel in the save question once closed the program anyway and lost the work.
void tst_MainWindow::cancelKeepsTheWindowOpen()
{
    auto window = makeWindow(QStringLiteral("Carol"), QString());
    window->show();
    // The question comes for a document with something in it that was changed, so an item is put
    // into the scene's layer and the document marked as modified.
    auto *box = new BoxItem(QRectF(0, 0, 10, 10), Qt::blue);
    box->setParentItem(window->scene()->itemsLayer());
    window->setDocumentModified(true);
    const QString startup = home() + QStringLiteral("/Settings/maincfg.cfg");

    m_questions.clear();
    m_answer = QMessageBox::Cancel;
    window->closeApp();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Cancel has to stop the closing before its first lasting step: nothing is cleaned up, and the
    // start file has not been written.
    QVERIFY(!window->cleanedUp());
    QVERIFY(!QFile::exists(startup));

    // Closing through the window system takes the same path.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());

    // A save that did not happen (its file dialog cancelled) keeps the window open as well.
    int saveDialogs = 0;
    // The empty name stands for a file dialog that was cancelled. The counter shows that the
    // dialog was really reached and that Save did not fail earlier.
    setAskSaveFileHandler([&saveDialogs](const QString &, const QString &, const QString &) {
        ++saveDialogs;
        return QString();
    });
    m_answer = QMessageBox::Save;
    window->closeApp();
    // The handler is taken out before the checks, because it holds a reference to a local variable
    // and a failed check would leave the function.
    setAskSaveFileHandler({});
    QCOMPARE(saveDialogs, 1);
    QVERIFY(!window->cleanedUp());

    // Discard gives up the document but not the settings: the window is cleaned up and the start
    // file is written.
    m_answer = QMessageBox::Discard;
    window->closeApp();
    QVERIFY(window->cleanedUp());
    QVERIFY(QFile::exists(startup));
}

// The titles in the order of the dock's pages, so that a comparison covers both which pages exist
// and where they stand.
static QStringList pageTitles(OxDockWidget *dock)
{
    QStringList pages;
    for (int i = 0; i < dock->count(); ++i)
        pages << dock->pageTitle(i);
    return pages;
}

void tst_MainWindow::identifierList()
{
    const QString systemUser = SystemInfo::userName();
    const QString computer = SystemInfo::computerName();
    QDir(home()).mkpath(QStringLiteral("Settings"));
    // Empty files are enough, as only their names count. Three of them test the list: the system
    // user and Administrator are offered anyway and must not come twice, and Zed_Keys.xml holds
    // Zed's shortcuts and is no user.
    for (const QString &name : {systemUser + QStringLiteral(".xml"), QStringLiteral("Administrator.xml"),
                                QStringLiteral("Zed.xml"), QStringLiteral("Zed_Keys.xml")})
        QFile(home() + QStringLiteral("/Settings/") + name).open(QIODevice::WriteOnly);
    QStringList offered;
    // The script only reads the box and returns without a login, which also gives the case of a
    // dialog left without pressing Login.
    MainWindow::setLoginScript([&offered](LoginDialog *dialog) {
        for (int i = 0; i < dialog->identifierBox->count(); ++i)
            offered << dialog->identifierBox->itemText(i);
    });
    MainWindow window(QStringLiteral("en"), QString());
    QStringList expected{systemUser};
    // On a machine whose name equals the user's name the entry appears once, so the expected list
    // is built to match the machine the test runs on.
    if (computer != systemUser)
        expected << computer;
    expected << QStringLiteral("Zed") << QStringLiteral("Administrator") << QStringLiteral("User")
             << QStringLiteral("...");
    QCOMPARE(offered, expected);
    // No Login pressed: the system user in user mode.
    QCOMPARE(window.userSettings().userName, systemUser);
    QCOMPARE(window.applicationMode(), 2);
}

void tst_MainWindow::optionalPages_data()
{
    QTest::addColumn<QList<int>>("bars");  // LibImages, WShed, MFocus, Hardness
    QTest::addColumn<QStringList>("pages");
    // The numbers switch the pages one by one: {0, 1, 0, 0} adds WShed alone to the two pages that
    // are there in all three rows. A page is made for the value 1, not for any value other than 0.
    QTest::newRow("segmentation only") << QList<int>{0, 1, 0, 0} << QStringList{"Tools", "Calib", "WShed"};
    QTest::newRow("all") << QList<int>{1, 1, 1, 1}
                         << QStringList{"Tools", "Calib", "LibImages", "WShed", "MFocus", "Hardness"};
    QTest::newRow("2 makes no page") << QList<int>{2, 2, 2, 2} << QStringList{"Tools", "Calib"};
}

void tst_MainWindow::optionalPages()
{
    QFETCH(QList<int>, bars);
    auto window = makeWindow(QStringLiteral("Fay"), QString());
    window->userSettings().BarLibImages = bars[0];
    window->userSettings().BarWShed = bars[1];
    window->userSettings().BarMultifocus = bars[2];
    window->userSettings().BarHardness = bars[3];
    // Changing the settings has no effect on the dock by itself; the pages follow when the bars
    // are rebuilt, and the first page is then the current one.
    window->rebuildOptionalToolBars();
    QTEST(pageTitles(window->cameraDock()), "pages");
    QCOMPARE(window->cameraDock()->currentIndex(), 0);
}

void tst_MainWindow::cameraPageStaysLastThroughRebuild()
{
    auto window = makeWindow(QStringLiteral("Gus"), QString());
    window->imagesBar()->folders = QStringList{QStringLiteral("/data/a"), QStringLiteral("/data/b")};
    // The slot takes any widget as the camera's page, so a hardness bar without parent serves
    // here; the page's title comes from the dock's side and is "Camera" all the same.
    ToolBarHardness camera(nullptr, 0, nullptr, nullptr);
    QVERIFY(QMetaObject::invokeMethod(window.get(), "createDockToolBars", Q_ARG(QWidget *, &camera)));
    QCOMPARE(pageTitles(window->cameraDock()), (QStringList{"Tools", "Calib", "LibImages", "MFocus", "Camera"}));
    ToolBarHardness other(nullptr, 0, nullptr, nullptr);
    // A second camera page takes the place of the first: the count stays 5 and the new widget is
    // at index 4, the last place.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "createDockToolBars", Q_ARG(QWidget *, &other)));
    QCOMPARE(window->cameraDock()->count(), 5);
    QCOMPARE(window->cameraDock()->indexOf(&other), 4);

    // WShed belongs before MFocus, so the rebuild has to insert a page in the middle while the
    // camera's page, which is not among the optional ones, stays at the end.
    window->userSettings().BarWShed = 1;
    window->rebuildOptionalToolBars();
    QCOMPARE(pageTitles(window->cameraDock()),
             (QStringList{"Tools", "Calib", "LibImages", "WShed", "MFocus", "Camera"}));
    // The image library's folders survive the rebuild, after the user's image and user folders.
    const QStringList folders = window->imagesBar()->folders;
    QCOMPARE(folders.mid(folders.size() - 2), (QStringList{"/data/a", "/data/b"}));
    QCOMPARE(folders.first(), window->userSettings().imagePath);

    // Null takes the camera's page out of the dock. It is done before the window goes, as both
    // bars are local variables of this test and are destroyed with it.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "createDockToolBars", Q_ARG(QWidget *, nullptr)));
    QCOMPARE(pageTitles(window->cameraDock()), (QStringList{"Tools", "Calib", "LibImages", "WShed", "MFocus"}));
    window.reset();
}

// The library page's folders are the user's folders and the stored list: a folder in both, or
// repeated in a list that earlier sessions let grow, is listed and scanned once.
void tst_MainWindow::libraryFoldersHeldOnceAcrossSessions_data()
{
    QTest::addColumn<int>("storedCopies");
    // With 0 the file of the first session is left as it is. With 4 it gets the entries DIR0 to
    // DIR3, all naming the same folder.
    QTest::newRow("fresh home") << 0;
    QTest::newRow("list grown by earlier sessions") << 4;
}

void tst_MainWindow::libraryFoldersHeldOnceAcrossSessions()
{
    QFETCH(int, storedCopies);
    const QString settingsFile = home() + QStringLiteral("/Settings/Lib.xml");
    // Reads the stored list back from the settings file. A file that cannot be read gives the
    // entry "unreadable" and not an empty list, so the comparison shows the cause.
    const auto storedFolders = [&settingsFile] {
        QFile file(settingsFile);
        QDomDocument doc;
        if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
            return QStringList{QStringLiteral("unreadable")};
        const QDomElement e = doc.documentElement().firstChildElement("application").firstChildElement("settings");
        QStringList dirs;
        for (int i = 0; i < e.attribute("DIRCOUNT").toInt(); ++i)
            dirs << e.attribute(QStringLiteral("DIR%1").arg(i));
        return dirs;
    };

    // A first session makes the image folder; it then holds more pictures than the page lists.
    auto window = makeWindow(QStringLiteral("Lib"), QString());
    const QString pictures = window->userSettings().imagePath;
    QCOMPARE(window->userSettings().ImagesInList, 512);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // 520 pictures, p000.png to p519.png, are 8 more than the 512 the page lists, so one scan of
    // the folder reaches the limit.
    for (int i = 0; i < 520; ++i)
        QVERIFY(picture.save(QStringLiteral("%1/p%2.png").arg(pictures).arg(i, 3, 10, QLatin1Char('0'))));
    // The settings file is written at closing, so the first session has to end before its list can
    // be changed on the disk.
    window->closeApp();
    window.reset();
    if (storedCopies > 0) {
        QFile file(settingsFile);
        QDomDocument doc;
        QVERIFY(file.open(QIODevice::ReadOnly) && doc.setContent(&file));
        file.close();
        QDomElement e = doc.documentElement().firstChildElement("application").firstChildElement("settings");
        e.setAttribute("DIRCOUNT", storedCopies);
        for (int i = 0; i < storedCopies; ++i)
            e.setAttribute(QStringLiteral("DIR%1").arg(i), pictures);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(doc.toByteArray());
        file.close();
    }

    // Three sessions in a row, because a list that grows by one entry at each closing would look
    // right after the first.
    for (int session = 1; session <= 3; ++session) {
        window = shown(makeWindow(QStringLiteral("Lib"), QString()));
        QVERIFY(window);
        // The notes of the start are dropped; what is asked from here on comes from listing the
        // pictures.
        m_questions.clear();
        auto *selector = window->cameraDock()->findChild<QComboBox *>();
        QVERIFY(selector);
        // The page is opened through the dock's combo box, as the operator would do it.
        selector->setCurrentIndex(selector->findText(QStringLiteral("LibImages")));
        QVERIFY(window->imagesBar()->isVisible());
        QCOMPARE(window->imagesBar()->listWidget->count(), 512);
        QStringList warnings;
        for (const OperatorQuestion &q : std::as_const(m_questions))
            warnings << q.text;
        // A single warning, although the folder is known both as the user's image folder and from
        // the stored list.
        QCOMPARE(warnings, QStringList{QStringLiteral("max number of files has been reached")});
        window->closeApp();
        window.reset();
        // After each session the file names the folder once, also where it began with four copies.
        QCOMPARE(storedFolders(), QStringList{pictures});
    }
}

void tst_MainWindow::dockAreaShownAndStored()
{
    auto window = makeWindow(QStringLiteral("Hal"), QString());
    window->show();
    // Qt::RightDockWidgetArea has the value 2, which is the number both in the status text and in
    // the settings.
    window->addDockWidget(Qt::RightDockWidgetArea, window->toolBarDock());
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"))->text(), QStringLiteral("Area:2"));
    QCOMPARE(window->userSettings().dockArea, 2);
    QVERIFY(!(window->toolBarDock()->features() & QDockWidget::DockWidgetClosable));
}

void tst_MainWindow::scaleLabel_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("text");
    // Fixed notation with 3 decimals, so the text keeps its width while zooming.
    QTest::newRow("one") << 1.0 << "Scale x1.000";
    QTest::newRow("two") << 2.0 << "Scale x2.000";
    QTest::newRow("half") << 0.5 << "Scale x0.500";
    QTest::newRow("eighth") << 0.125 << "Scale x0.125";
    QTest::newRow("one zoom step") << 1.1 << "Scale x1.100";
    QTest::newRow("two zoom steps") << 1.21 << "Scale x1.210";
    // The label rounds to three decimals, 0.12345 to 0.123, while the window itself keeps the full
    // value, as the test checks through viewScale().
    QTest::newRow("rounded") << 0.12345 << "Scale x0.123";
    QTest::newRow("one and a quarter") << 1.25 << "Scale x1.250";
}

void tst_MainWindow::scaleLabel()
{
    // One window serves all rows, as a start for each would be slow for a label. It is static to
    // live from row to row, and has to be freed by hand while the QApplication still exists.
    static std::unique_ptr<MainWindow> window;
    if (!window)
        window = makeWindow(QStringLiteral("Dan"), QString());
    QFETCH(double, scale);
    // The slot is called by its name through the meta object. invokeMethod() returns false when no
    // slot fits, so a changed name or argument type fails here.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "ScaleFactorChanged", Q_ARG(qreal, scale)));
    QTEST(window->findChild<QLabel *>(QStringLiteral("scaleLabel"))->text(), "text");
    QCOMPARE(window->viewScale(), scale);
    // The window goes in the last row, known by its name. A new row belongs before it, or this
    // name has to change along with the table.
    if (QByteArray(QTest::currentDataTag()) == "one and a quarter")
        window.reset();
}

// The operator's zoom commands reach the label through the main view's scale signal.
void tst_MainWindow::scaleLabelFollowsZoomCommands()
{
    auto window = makeWindow(QStringLiteral("Dan"), QString());
    window->show();
    QLabel *label = window->findChild<QLabel *>(QStringLiteral("scaleLabel"));
    QVERIFY(label);
    // FullScale sets a known scale of 1, and each ZoomPlus multiplies by 1.1: 1.000, 1.100, then
    // 1.210. Steps that added 0.1 would end at 1.200.
    window->shortcutAction(QStringLiteral("FullScale"))->trigger();
    QCOMPARE(label->text(), QStringLiteral("Scale x1.000"));
    window->shortcutAction(QStringLiteral("ZoomPlus"))->trigger();
    QCOMPARE(label->text(), QStringLiteral("Scale x1.100"));
    window->shortcutAction(QStringLiteral("ZoomPlus"))->trigger();
    QCOMPARE(label->text(), QStringLiteral("Scale x1.210"));
}

void tst_MainWindow::statusBarToggleTwiceRestores()
{
    auto window = makeWindow(QStringLiteral("Eve"), QString());
    // The same slot hides and shows. The scroll bars of the main view follow the status bar, so
    // both have to return to their first state after the second call.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "statusBarONOFF"));
    QVERIFY(window->statusBar()->isHidden());
    QCOMPARE(window->mainView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(QMetaObject::invokeMethod(window.get(), "statusBarONOFF"));
    QVERIFY(!window->statusBar()->isHidden());
    QCOMPARE(window->mainView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void tst_MainWindow::defaultPageSize_data()
{
    QTest::addColumn<int>("territory");
    QTest::addColumn<int>("page");
    // Letter is used for the United States, their outlying islands, Canada and an unknown
    // territory. France and Mexico stand for the rest with A4; Mexico shows that the rule is not
    // North America as a whole.
    QTest::newRow("any") << int(QLocale::AnyTerritory) << int(QPageSize::Letter);
    QTest::newRow("Canada") << int(QLocale::Canada) << int(QPageSize::Letter);
    QTest::newRow("United States") << int(QLocale::UnitedStates) << int(QPageSize::Letter);
    QTest::newRow("outlying islands") << int(QLocale::UnitedStatesOutlyingIslands) << int(QPageSize::Letter);
    QTest::newRow("France") << int(QLocale::France) << int(QPageSize::A4);
    QTest::newRow("Mexico") << int(QLocale::Mexico) << int(QPageSize::A4);
}

void tst_MainWindow::defaultPageSize()
{
    QFETCH(int, territory);
    QTEST(int(MainWindow::defaultPageSize(QLocale::Territory(territory))), "page");
}

void tst_MainWindow::pageSizeFollowsTheLocale_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("page");
    QTest::newRow("en_US") << "en_US.UTF-8" << "Letter";
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << "A4";
}

// The system locale is read once per process, so each locale runs in a child of this test.
void tst_MainWindow::pageSizeFollowsTheLocale()
{
    QFETCH(QString, lang);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), lang);
    // LC_ALL and LC_PAPER go before LANG where they are set, so they are removed; otherwise the
    // paper of the machine running the test would decide.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_PAPER"));
    // This variable sends the child into pageProbe() instead of the tests; without it the child
    // would run the whole suite and start children of its own.
    env.insert(QStringLiteral("OPTRIX_PAGE_PROBE"), QStringLiteral("1"));
    // Names the user for the child's start, which has nobody to fill in a login dialog.
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Probe"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    // The child writes one word and a line break, which trimmed() removes. Anything else on its
    // standard output would make the comparison fail.
    QTEST(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), "page");
}

static int pageProbe(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The child has no fixture, so it needs a handler of its own; a question in a box would hold
    // it until the parent's waiting time of 60 seconds is over.
    setAskOperatorHandler([](const OperatorQuestion &) { return QMessageBox::Ok; });
    MainWindow window(QStringLiteral("en"), QString());
    const QPageSize::PageSizeId id = window.printer()->pageLayout().pageSize().id();
    // A size that is neither of the two is printed as "other", which matches no row and so fails
    // in the parent.
    printf("%s\n", id == QPageSize::Letter ? "Letter" : id == QPageSize::A4 ? "A4" : "other");
    return 0;
}

// Gives null when the menu bar has no such menu, so callers check the result before they use it.
static QMenu *videoDeviceMenu(MainWindow *window)
{
    for (QAction *entry : window->menuBar()->actions())
        if (entry->menu() && entry->text() == QLatin1String("Video Device"))
            return entry->menu();
    return nullptr;
}

// The camera plug-ins, their modules and translations are not loaded while the window is built
// (a start waits for nothing of them): they come after its first paint, and the video menu then
// lists what came (here, no plug-in beside the test program).
void tst_MainWindow::cameraPluginsComeAfterTheFirstPaint()
{
    // The loader is shared by the whole process and may be left from an earlier test. It is
    // removed first, so that an instance found later was made by this window.
    VideoPluginLoader::destroy();
    auto window = makeWindow(QStringLiteral("Tester"), QString());
    QVERIFY(!VideoPluginLoader::existingInstance());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The plug-ins load at some point after the paint and not within it, so the condition is tried
    // again while events are handled.
    QTRY_VERIFY(VideoPluginLoader::existingInstance());
    QMenu *menu = videoDeviceMenu(window.get());
    QVERIFY(menu);
    QStringList entries;
    for (QAction *entry : menu->actions())
        entries << entry->text();
    QCOMPARE(entries, QStringList{"none"});
}

// Opened before the first paint, the video menu loads the plug-ins before it shows.
void tst_MainWindow::videoMenuOpenedFirstBringsTheCameraPlugins()
{
    // The window of this test is not shown, so no first paint can bring the plug-ins; an instance
    // found after the menu opens comes from the menu.
    VideoPluginLoader::destroy();
    auto window = makeWindow(QStringLiteral("Tester"), QString());
    QVERIFY(!VideoPluginLoader::existingInstance());
    QMenu *menu = videoDeviceMenu(window.get());
    QVERIFY(menu);
    // popup() returns at once, unlike exec(), so the checks can follow while the menu is open.
    menu->popup(QPoint(10, 10));
    QVERIFY(VideoPluginLoader::existingInstance());
    QCOMPARE(menu->actions().size(), 1);
    menu->close();
}

int main(int argc, char **argv)
{
    // Decided before the QApplication is made, as a process can have only one and pageProbe()
    // makes its own.
    if (qEnvironmentVariableIsSet("OPTRIX_PAGE_PROBE"))
        return pageProbe(argc, argv);
    QApplication app(argc, argv);
    tst_MainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
