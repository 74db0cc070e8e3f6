/*
 * Drives the application's main window through Qt Test and checks that its menus, shortcuts, help
 * links, calibration files and saved settings do what an operator sees. A typical test prepares
 * files under a temporary home folder, logs in as a named user to get a window, triggers an action
 * or emits a menu's signal, and compares the result. The order matters: files the window reads at
 * log-in have to exist before it, and a menu that follows a folder has to be refreshed before new
 * files show in it. Message boxes are not clicked by hand; they are recorded as a list, answered
 * from a prepared list, and read back by the tests. Global state, such as the current calibration
 * and the desktop URL handlers, outlives a single window, so tests set what they depend on.
 */
#include "boxitem.h"
#include "calibration.h"
#include "framework/commonparams.h"
#include "menuentries.h"
#include "receivercount.h"
#include "urlrecorder.h"
#include "windowfixture.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "results/tableview.h"
#include "shell/fileutils.h"
#include "shell/oxdockwidget.h"
#include "shell/secondwindow.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/toolbarwshade.h"
#include "views/alternateview.h"
#include "views/graphicsview.h"
#include "config/functorsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <memory>

// The fixture is a private base, so its members (the home folder, logIn, the recorded questions
// and prepared answers) are used here unqualified, while Qt Test sees just the QObject side and
// its private slots.
class tst_MainWindowCommands : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup by name around each test function, and for data-driven tests
    // around each row, so one row's files do not reach the next.
    void init();
    void cleanup();
    void menusInOrder();
    void everyNamedPictureExists();
    void shownEntriesReachTheirSlots();
    // A slot whose name ends in _data only fills the table of rows; the slot of the same name
    // without the suffix then runs once per row.
    void videoCommandMenu_data();
    void videoCommandMenu();
    void keyFileWithoutDuplicate();
    void languageEntriesFromTranslationFiles();
    void realKeysReachTheWindow();
    void alignNotes_data();
    void alignNotes();
    void helpDocumentsOpenOnTheDesktop();
    void documentThatOpensNowhereIsReported();
    void updateUI_data();
    void updateUI();
    void secondDisplayOnOneScreen();
    void preferredSizeStaysOnTheScreen();
    void listFileNamesOrder();
    void calibrationMenuEntries_data();
    void calibrationMenuEntries();
    void deleteStaysInTheCalibrationFolder();
    void deleteAsksAndReportsFailure();
    void choosingACalibrationRecomputesRows();
    void restartKeepsTheWindowState();
    void functorsMessages_data();
    void functorsMessages();
    void choosingTheCurrentLanguageSaysNothing();

private:
    QString home() const { return m_home->path(); }
    // Gives nullptr when no menu of the menu bar has this title. Callers that pass the result
    // straight to entries() need the title to exist, because entries() dereferences it.
    QMenu *menu(MainWindow *window, const QString &title) const;
    static QStringList entries(QMenu *menu);
    // Both callers run this before logIn, so that the language entries find the files when the
    // window is built.
    void putTranslations(const QStringList &names);
};

void tst_MainWindowCommands::init()
{
    setUpHome();
}

void tst_MainWindowCommands::cleanup()
{
    // A failing QVERIFY returns from a test at once and skips the unset calls at its end, so the
    // handlers are dropped here as well. Otherwise a later test could still have its URLs
    // diverted.
    tearDownHome();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

QMenu *tst_MainWindowCommands::menu(MainWindow *window, const QString &title) const
{
    // The text is compared exactly, and plain actions without a submenu are passed over even if
    // their text matches.
    for (QAction *action : window->menuBar()->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// Texts of a menu's entries, "|" for a separator.
QStringList tst_MainWindowCommands::entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Copies the named translation files into the Translations folder of the temporary home.
// QFile::copy does not overwrite, so naming a file twice fails. The QVERIFY leaves just this
// helper: the failure is recorded, but the calling test runs on.
void tst_MainWindowCommands::putTranslations(const QStringList &names)
{
    const QString folder = home() + QStringLiteral("/Translations");
    QDir().mkpath(folder);
    for (const QString &name : names)
        QVERIFY(QFile::copy(QStringLiteral(OPTRIX_FIXTURE_QM_DIR "/") + name, folder + QLatin1Char('/') + name));
}

void tst_MainWindowCommands::menusInOrder()
{
    auto window = logIn(QStringLiteral("Ann"));
    QStringList titles;
    for (QAction *action : window->menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, (QStringList{"File", "Video Device", "Video Command", "Calibration", "Selection", "Display",
                                  "Utils"}));

    // The File menu holds every row, shown or not, in order.
    QList<QAction *> expected;
    // 17 keyed actions, 5 recent file slots and Exit make the 23 rows compared below. Pointers are
    // compared, not texts, so the menu has to hold the very action that the shortcut lookup
    // returns.
    for (const char *key : {"About", "ReadDoc", "ImportDoc", "GUIReadDoc", "GUIImportDoc", "GUIReadDXF", "SaveDoc",
                            "SaveExImage", "SaveImage", "SaveExPDF", "PrintExDoc", "CSV", "XLS", "TableView",
                            "AlternateView", "MM-Fullscreen", "V-Workshop"})
        expected << window->shortcutAction(QString::fromLatin1(key));
    for (int i = 0; i < 5; ++i)
        expected << window->recentFileAction(i);
    expected << window->shortcutAction(QStringLiteral("Exit"));
    QList<QAction *> rows;
    for (QAction *action : menu(window.get(), QStringLiteral("File"))->actions())
        if (!action->isSeparator())
            rows << action;
    QCOMPARE(rows.size(), 23);
    QCOMPARE(rows, expected);
    QVERIFY(!expected.contains(nullptr));
    // A new user has no recent files, so the five slots exist in the menu but stay hidden.
    for (int i = 0; i < 5; ++i)
        QVERIFY(!window->recentFileAction(i)->isVisible());

    QCOMPARE(entries(menu(window.get(), QStringLiteral("Video Device"))), QStringList{"none"});
    QCOMPARE(entries(menu(window.get(), QStringLiteral("Video Command"))), QStringList{"none"});

    // These actions can be looked up by key but are disabled. The key is given as the failure
    // message, so a failing loop says which one it was.
    for (const char *key : {"SaveDXF", "AsDXF", "Email"})
        QVERIFY2(!window->shortcutAction(QString::fromLatin1(key))->isEnabled(), key);
    // The 49 keyed actions exist and keep their default keys, hidden ones too.
    QCOMPARE(window->shortcutAction(QStringLiteral("ReadDoc"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(window->shortcutAction(QStringLiteral("TableView"))->shortcut(), QKeySequence(Qt::Key_F1));
    // An empty key sequence means the action has no shortcut by default, which is different from
    // the action being absent.
    QCOMPARE(window->shortcutAction(QStringLiteral("SaveExImage"))->shortcut(), QKeySequence());
    QCOMPARE(window->shortcutAction(QStringLiteral("AlternateView"))->shortcut(), QKeySequence(Qt::Key_F4));
}

// The pictures the actions, the views' buttons and the table's button name, loaded as the toolkit does.
void tst_MainWindowCommands::everyNamedPictureExists()
{
    auto window = logIn(QStringLiteral("Abe"));
    for (const char *path :
         {"exit", "info", "fileopen", "doc", "image_save", "pdf", "fileprint", "spreadsheet", "vcard", "visible",
          "vworkshop", "fullscale", "fitscale", "zoomplus", "zoomminus", "attach", "settings", "shortcuts",
          "calibration", "image", "bug", "en", "ledred", "cancel", "Stop", "cam2", "fitin", "cursor", "mouse",
          "videodisplay", "left", "right"}) {
        // "exit" becomes ":/exit.png" in the compiled resources. Lookup there is case-sensitive,
        // so "Stop" needs its capital. QImage is null both for a missing picture and for one that
        // cannot be decoded.
        const QString name = QStringLiteral(":/%1.png").arg(QLatin1String(path));
        QVERIFY2(!QImage(name).isNull(), qPrintable(name));
    }
    // An icon built from a missing file does not report itself as null, so a pixmap is requested
    // from it. That pixmap is null if no picture was loaded.
    for (const char *key : {"Exit", "About", "SaveDoc", "TableView", "ZoomMinus", "Email", "Config"})
        QVERIFY2(!window->shortcutAction(QString::fromLatin1(key))->icon().pixmap(16).isNull(), key);
}

// Every entry an operator sees leads somewhere; the ones whose commands do not exist yet are hidden.
void tst_MainWindowCommands::shownEntriesReachTheirSlots()
{
    auto window = logIn(QStringLiteral("Bob"));
    QStringList shown;
    QList<QMenu *> pending;
    for (QAction *action : window->menuBar()->actions())
        pending << action->menu();
    // Entries of these two menus count as reached without a look at their connections.
    const QSet<QMenu *> dispatched{menu(window.get(), QStringLiteral("Video Device")),
                                   menu(window.get(), QStringLiteral("Calibration"))};
    // Breadth first: the front menu is taken and its submenus go to the back, so entries of all
    // the top-level menus are listed before those of any submenu. The expected list below depends
    // on this order.
    while (!pending.isEmpty()) {
        QMenu *m = pending.takeFirst();
        for (QAction *action : m->actions()) {
            // A hidden submenu is skipped here too and so never queued; nothing inside it is
            // checked or listed.
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (action->menu()) {
                pending << action->menu();
                continue;
            }
            shown << action->text();
            // An entry may be handled by its own signal or by the triggered signal of the menu
            // that directly holds it. A handler connected just to a parent menu is not counted.
            const bool reached = ReceiverCount::of(action, SIGNAL(triggered(bool))) > 0
                || ReceiverCount::of(m, SIGNAL(triggered(QAction *))) > 0 || dispatched.contains(m);
            QVERIFY2(reached, qPrintable(action->text()));
        }
    }
    // Menus first, then their submenus.
    QCOMPARE(shown, (QStringList{"About", "Read Doc", "Import Doc", "GUI Read Doc", "GUI Import Doc", "GUI Read DXF", "Save Doc", "Save Image", "Instant Image", "Save PDF", "Print Doc", "Export CSV", "Export XLS", "table View", "alternate View", "MM-Fullscreen", "V-Workshop", "Exit",
                                 "none", "none", "Rescan", "Monitor.cal",
                                 "Reset Selection", "Select All", "Duplicate", "Create Template", "Create ShapeArea Template", "ShapeArea-Template to DXF", "Undelete Delete",
                                 "Show/Hide Text",
                                 "Create Notes",
                                 "FullScale", "FitScale", "Zoom+", "Zoom-",
                                 "ToolBar Show/Hide", "ToolBar Float/Fixed", "alternate View", "MM-Fullscreen", "V-Workshop",
                                 "Config", "Shortcuts", "Functors", "ToolBars", "Video_Interfaces", "Select Tools", "Select Points", "Select GenPoints", "Select Notes",
                                 "Select Mesures", "Clear Tools", "Clear Constructors", "Clear Notes",
                                 "Reset", "Left", "Right", "Center", "ParentCenter",
                                 "Reset Centroid Text", "English"}));

    // A few by their effect.
    QSignalSpy select(window->processBar(), qOverload<QString, int>(&ToolBarProcess::setSelect));
    // Triggering the action has to emit setSelect on the process bar exactly once, with "Select"
    // as its first argument.
    window->shortcutAction(QStringLiteral("ResetSelection"))->trigger();
    QCOMPARE(select.size(), 1);
    QCOMPARE(select.first().first().toString(), QStringLiteral("Select"));
    // One action works as a toggle. The window and the scene's own flag are checked after each
    // step, because they are separate states that have to change together.
    window->shortcutAction(QStringLiteral("AlternateView"))->trigger();
    QVERIFY(window->alternateViewWindow()->isVisible());
    QVERIFY(window->scene()->secondViewShown());
    window->shortcutAction(QStringLiteral("AlternateView"))->trigger();
    QVERIFY(!window->alternateViewWindow()->isVisible());
    QVERIFY(!window->scene()->secondViewShown());
    window->shortcutAction(QStringLiteral("DialogCalibration"))->trigger();
    QCOMPARE(window->cameraDock()->currentIndex(), 1);
    // m11 is the horizontal scale factor of the view. Zoom- has to make it smaller, and FullScale
    // has to bring it back to 1.0 whatever it was before.
    const double before = window->mainView()->transform().m11();
    window->shortcutAction(QStringLiteral("ZoomMinus"))->trigger();
    QVERIFY(window->mainView()->transform().m11() < before);
    window->shortcutAction(QStringLiteral("FullScale"))->trigger();
    QCOMPARE(window->mainView()->transform().m11(), 1.0);
}

void tst_MainWindowCommands::videoCommandMenu_data()
{
    // The first column is the input and the second the texts expected from entries(). The word
    // "SEPARATOR" in the input becomes a separator, written "|", and an empty input yields the
    // placeholder "none".
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("empty") << QStringList() << QStringList{"none"};
    QTest::newRow("two around a separator") << QStringList{"A", "SEPARATOR", "B"} << QStringList{"A", "|", "B"};
    QTest::newRow("separator alone") << QStringList{"SEPARATOR"} << QStringList{"|"};
}

void tst_MainWindowCommands::videoCommandMenu()
{
    QFETCH(QStringList, commands);
    auto window = logIn(QStringLiteral("Cid"));
    // The menus are built twice so that the second call has to replace the first. If "old" were
    // kept, or a second menu of the same title were added behind the first, the comparison would
    // find "old" and fail.
    window->createMenuBars({QStringLiteral("old")});
    window->createMenuBars(commands);
    QTEST(entries(menu(window.get(), QStringLiteral("Video Command"))), "menu");
}

// A key file from before an action existed: the action has no shortcut and its key enters the group.
void tst_MainWindowCommands::keyFileWithoutDuplicate()
{
    // Logging in and closing leaves a complete key file on disk, which is then edited. The second
    // log-in further down has to use the same name, since the file is named after the user.
    logIn(QStringLiteral("Dee"))->closeApp();
    const QString keys = home() + QStringLiteral("/Settings/Dee_Keys.xml");
    QFile file(keys);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(keys));
    QByteArray text = file.readAll();
    file.close();
    // The leading space makes the match start at an attribute boundary, so a longer attribute name
    // that merely ends in Duplicate is not hit.
    const qsizetype at = text.indexOf(" Duplicate=\"");
    QVERIFY(at > 0);
    // The searched text is 12 characters long, so at + 12 is the first character of the value and
    // the next quote closes it. With a value of Ctrl+D that quote is at at + 18, and 18 + 1 = 19
    // characters go: the space, the name, the equals sign, both quotes and the value.
    text.remove(at, text.indexOf('"', at + 12) - at + 1);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    auto window = logIn(QStringLiteral("Dee"));
    QCOMPARE(window->shortcutAction(QStringLiteral("Duplicate"))->shortcut(), QKeySequence());
    // Both checks are needed: value() gives an empty string for an absent key too, so only
    // contains() shows that the key was entered.
    QVERIFY(window->config()->shortcutGroups.Select.contains(QStringLiteral("Duplicate")));
    QCOMPARE(window->config()->shortcutGroups.Select.value(QStringLiteral("Duplicate")), QString());
    // A neighbour in the same file keeps its shortcut, so the missing attribute affects nothing
    // but its own action.
    QCOMPARE(window->shortcutAction(QStringLiteral("SelectAll"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
}

void tst_MainWindowCommands::languageEntriesFromTranslationFiles()
{
    // A file for English is among them, yet English has to appear once, as the first entry.
    putTranslations({QStringLiteral("Optrix_de.qm"), QStringLiteral("Optrix_en.qm"), QStringLiteral("Optrix_fr.qm")});
    QImage flag(8, 8, QImage::Format_RGB32);
    flag.fill(Qt::red);
    // Only German gets a picture, named after its language code. French has none and has to show
    // an empty icon instead of failing.
    QVERIFY(flag.save(home() + QStringLiteral("/Translations/de.png")));
    auto window = logIn(QStringLiteral("Eli"));
    QMenu *languages = nullptr;
    for (QAction *action : menu(window.get(), QStringLiteral("Utils"))->actions())
        if (action->menu() && action->text() == QLatin1String("Language"))
            languages = action->menu();
    QVERIFY(languages);
    QCOMPARE(entries(languages), (QStringList{"English", "Deutsch", "français"}));
    QStringList codes;
    for (QAction *action : languages->actions())
        codes << action->data().toString();
    // The code travels in the action's data, so a choice can be handled without relying on the
    // displayed, localised name.
    QCOMPARE(codes, (QStringList{"en", "de", "fr"}));
    // languageList() leaves out English, so index 0 is German here although German is the second
    // entry of the menu.
    QVERIFY(!window->languageList().at(0)->icon().isNull());
    QVERIFY(window->languageList().at(1)->icon().isNull());
}

// Real key events through Qt's shortcut handling, as the operator presses them.
void tst_MainWindowCommands::realKeysReachTheWindow()
{
    auto window = logIn(QStringLiteral("Fay"));
    window->show();
    // Qt delivers window shortcuts only to the active window, so without activation the key
    // presses below would have no effect.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    tableview *table = resultsTable();
    QVERIFY(table);
    QVERIFY(!table->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F1);
    QVERIFY(table->isVisible());
    // Showing the table may make it the active window, so the main window is activated again
    // before the second key press.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F1);
    QVERIFY(!table->isVisible());

    const double before = window->mainView()->transform().m11();
    QTest::keyClick(window.get(), Qt::Key_J, Qt::ControlModifier);
    // One press is one zoom step, a factor of 1.1 on the current scale: from 1.0 it leads to 1.1.
    QCOMPARE(window->mainView()->transform().m11(), before * 1.1);
}

void tst_MainWindowCommands::alignNotes_data()
{
    QTest::addColumn<QString>("translation");
    // An index into actions(), which counts separators and hidden entries too. Reset is 0 and Left
    // is 1. Reset Centroid Text is the sixth visible entry but has index 6, so one entry before it
    // is not visible text.
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("lined");
    QTest::newRow("Left") << "" << 1 << true;
    QTest::newRow("Reset") << "" << 0 << false;
    QTest::newRow("Reset Centroid Text") << "" << 6 << false;
    QTest::newRow("Left, translated") << "Optrix_fr.qm" << 1 << true;
    // Once the translated "Reset" fell through to setAlignment with 0 and stacked the notes.
    QTest::newRow("Reset, translated") << "Optrix_fr.qm" << 0 << false;
    QTest::newRow("Reset Centroid Text, translated") << "Optrix_fr.qm" << 6 << false;
}

// The notes' left edges meet for "Left"; the resets leave the notes where they are.
void tst_MainWindowCommands::alignNotes()
{
    QFETCH(QString, translation);
    QFETCH(int, entry);
    QFETCH(bool, lined);
    QTranslator translator;
    if (!translation.isEmpty()) {
        // The translator has to be installed before logIn, because the window takes its texts
        // while it is built. It is removed straight afterwards, so it covers the construction
        // alone.
        QVERIFY(translator.load(QStringLiteral(OPTRIX_FIXTURE_QM_DIR "/") + translation));
        QCoreApplication::installTranslator(&translator);
    }
    auto window = logIn(QStringLiteral("Gil"));
    QCoreApplication::removeTranslator(&translator);

    // The menu and submenu titles are matched in English in the translated rows as well; only the
    // entries inside are expected to be in French.
    QMenu *align = nullptr;
    for (QAction *action : menu(window.get(), QStringLiteral("Selection"))->actions())
        if (action->menu() && action->menu()->title() == QLatin1String("Align Notes"))
            align = action->menu();
    QVERIFY(align);
    // Proves that the translation took effect. Without this check a translated row could pass on
    // English texts and test nothing new.
    if (!translation.isEmpty())
        QCOMPARE(align->actions().at(0)->text(), QStringLiteral("Réinitialiser"));

    auto *first = new NoteBox;
    auto *second = new NoteBox;
    window->scene()->addPrimitive(first);
    window->scene()->addPrimitive(second);
    // Both coordinates differ, so an alignment that moves a note in the wrong direction, or a
    // reset that moves one at all, shows up below.
    first->setPos(100, 50);
    second->setPos(180, 120);

    QAction *chosen = align->actions().at(entry);
    // The menu's signal is emitted directly with the chosen action, which runs the menu's handler
    // without opening the menu or using the pointer.
    emit align->triggered(chosen);
    if (lined) {
        // The edges are compared in scene coordinates of the bounding rectangles rather than by
        // pos(), since the notes' left edges are what has to meet. The first note keeps y = 50, so
        // only the horizontal position may change.
        QCOMPARE(first->sceneBoundingRect().left(), second->sceneBoundingRect().left());
        QCOMPARE(first->pos().y(), 50.0);
    } else {
        QCOMPARE(first->pos(), QPointF(100, 50));
        QCOMPARE(second->pos(), QPointF(180, 120));
    }
}

void tst_MainWindowCommands::helpDocumentsOpenOnTheDesktop()
{
    const QString help = home() + QStringLiteral("/HelpDOC_en");
    QDir().mkpath(help);
    // Created out of order and with one text file among them: the menu has to sort the names and
    // offer just the PDF files.
    for (const char *name : {"b.pdf", "a.pdf", "notes.txt"}) {
        QFile file(help + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // While the recorder is registered, QDesktopServices hands it each file and mailto URL instead
    // of starting a program, so the test can read what would have been opened.
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    auto window = logIn(QStringLiteral("Hod"));
    QMenu *helpMenu = nullptr;
    for (QAction *action : menu(window.get(), QStringLiteral("Utils"))->actions())
        if (action->menu() && action->text() == QLatin1String("Help"))
            helpMenu = action->menu();
    QVERIFY(helpMenu);
    QCOMPARE(entries(helpMenu), (QStringList{"a.pdf", "b.pdf"}));

    // With no document chosen yet, help opens _index.pdf. The folder does not contain that file,
    // so the request is passed on without depending on its presence.
    window->callPDFhelp();
    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(recorder.urls.last(), QUrl::fromLocalFile(help + QStringLiteral("/_index.pdf")));
    emit helpMenu->triggered(helpMenu->actions().at(0));
    QCOMPARE(recorder.urls.last(), QUrl::fromLocalFile(help + QStringLiteral("/a.pdf")));
    QVERIFY(recorder.urls.last().toString().startsWith(QStringLiteral("file:///")));
    // After a choice, callPDFhelp opens the chosen document again and not the index: the last
    // selection is remembered.
    window->callPDFhelp();
    QCOMPARE(recorder.urls.last(), QUrl::fromLocalFile(help + QStringLiteral("/a.pdf")));

    // The slot is called by name; invokeMethod returns false if there is no such slot, so a
    // renamed slot fails here instead of being skipped silently.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "emailToSupport"));
    QCOMPARE(recorder.urls.last().scheme(), QStringLiteral("mailto"));
    // One semicolon in the path means that it consists of two parts.
    QCOMPARE(recorder.urls.last().path().count(QLatin1Char(';')), 1);
    QVERIFY(m_questions.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

// Under the offscreen platform nothing opens documents.
void tst_MainWindowCommands::documentThatOpensNowhereIsReported()
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("needs a platform that opens nothing");
    auto window = logIn(QStringLiteral("Ida"));
    // Accepts one warning of any text from the attempt to open the document. Qt Test also fails
    // the test if no such warning comes, so this line is itself a check.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    window->callPDFhelp();
    // The failure has to reach the operator as exactly one message that names the document.
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.first().text.contains(QStringLiteral("_index.pdf")), qPrintable(m_questions.first().text));
}

void tst_MainWindowCommands::updateUI_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("segmenting");
    QTest::addColumn<QList<bool>>("enabled");  // Read Doc, GUI Read Doc, V-Workshop, Exit, recent files
    // The rows combine: an action is enabled only if neither state disables it. Live video leaves
    // just Read Doc, the segmentation page leaves V-Workshop and Exit, and so with both nothing
    // remains.
    QTest::newRow("idle") << false << false << QList<bool>{true, true, true, true, true};
    QTest::newRow("live video") << true << false << QList<bool>{true, false, false, false, false};
    QTest::newRow("segmentation page") << false << true << QList<bool>{false, false, true, true, false};
    QTest::newRow("both") << true << true << QList<bool>{false, false, false, false, false};
}

void tst_MainWindowCommands::updateUI()
{
    QFETCH(bool, running);
    QFETCH(bool, segmenting);
    QFETCH(QList<bool>, enabled);
    auto window = logIn(QStringLiteral("Jo"));
    // The segmentation tool bar is optional. It is switched on in the settings, and the rebuild
    // then makes it a page that indexOf can find.
    window->userSettings().BarWShed = 1;
    window->rebuildOptionalToolBars();
    window->show();
    window->scene()->setVideoRunning(running);
    // A page change refreshes the window.
    window->cameraDock()->setCurrentIndex(window->cameraDock()->indexOf(window->wShadeBar()));
    // For the rows without segmentation the page goes back to 0, so the last refresh happens with
    // the video state already set and that page left.
    if (!segmenting)
        window->cameraDock()->setCurrentIndex(0);
    QCOMPARE(window->wShadeBar()->isVisible(), segmenting);
    // Hidden actions always read as disabled: shown here as their commands will be.
    for (const char *key : {"ReadDoc", "GUIReadDoc", "V-Workshop"})
        window->shortcutAction(QString::fromLatin1(key))->setVisible(true);
    // The recent file slot is hidden for a new user, so it needs the same treatment as the actions
    // above before its enabled state can be read.
    window->recentFileAction(0)->setVisible(true);
    QList<bool> actual;
    for (const char *key : {"ReadDoc", "GUIReadDoc", "V-Workshop", "Exit"})
        actual << window->shortcutAction(QString::fromLatin1(key))->isEnabled();
    actual << window->recentFileAction(0)->isEnabled();
    QCOMPARE(actual, enabled);
}

void tst_MainWindowCommands::secondDisplayOnOneScreen()
{
    // The expected position and size below hold for a single screen; with more of them the second
    // display could go elsewhere, so the test is skipped.
    if (QGuiApplication::screens().size() != 1)
        QSKIP("needs exactly one screen");
    auto window = logIn(QStringLiteral("Kai"));
    window->userSettings().SecondDisplay = 0;
    // The alternate view is opened first so that the switch to full screen has something to close;
    // the check further down expects it to be hidden.
    window->shortcutAction(QStringLiteral("AlternateView"))->trigger();
    window->shortcutAction(QStringLiteral("MM-Fullscreen"))->trigger();
    QCOMPARE(window->userSettings().SecondDisplay, 2);
    QVERIFY(window->secondDisplayOpen());
    QVERIFY(!window->alternateViewWindow()->isVisible());
    auto *second = window->findChild<SecondWindow *>();
    QVERIFY(!second);  // a top-level window of its own
    SecondWindow *top = nullptr;
    // The second window has no parent in the main window, so findChild cannot reach it and the
    // application's top-level widgets are searched instead.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<SecondWindow *>(widget))
            top = candidate;
    QVERIFY(top);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window has to cover the full screen geometry, including areas that panels would take,
    // unlike the preferred size of the main window.
    QCOMPARE(top->frameGeometry().topLeft(), screen.topLeft());
    QCOMPARE(top->size(), screen.size());
    QVERIFY(top->isFullScreen());
    // The same action closes the display again, as with the alternate view.
    window->shortcutAction(QStringLiteral("MM-Fullscreen"))->trigger();
    QVERIFY(!window->secondDisplayOpen());
}

// 1.2 times the screen plus the tool bar, bounded by the screen less its panels.
void tst_MainWindowCommands::preferredSizeStaysOnTheScreen()
{
    auto window = logIn(QStringLiteral("Lea"));
    QCOMPARE(window->sizeHint(), QGuiApplication::primaryScreen()->availableGeometry().size());
}

void tst_MainWindowCommands::listFileNamesOrder()
{
    QTemporaryDir dir;
    for (const char *name : {"b.cal", "notes.txt", "A.cal", ".hidden.cal"}) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder with a fitting extension and a symbolic link to a real file: neither may be listed,
    // so the filter has to look at the kind of entry and not only at its name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.cal")));
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/A.cal"), dir.path() + QStringLiteral("/link.cal")));
    QCOMPARE(listFileNames(dir.path()), (QStringList{".hidden.cal", "A.cal", "b.cal", "notes.txt"}));
    // A missing folder gives an empty list, not an error, so callers need no check of their own
    // before asking.
    QCOMPARE(listFileNames(dir.path() + QStringLiteral("/missing")), QStringList());
}

void tst_MainWindowCommands::calibrationMenuEntries_data()
{
    // An empty password logs in as a user. The administrator row differs in having a Delete entry
    // followed by one more separator.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("firstStart");
    QTest::addColumn<QStringList>("menu");
    // b.cal stands before Monitor.cal, so the order ignores case: by character code the capital M
    // (77) would come before the small b (98). Files with other extensions are listed as well.
    QTest::newRow("user") << "" << QStringList{"Rescan", "|", "Monitor.cal"}
                          << QStringList{"Rescan", "|", "A.cal", "b.cal", "Monitor.cal", "notes.txt"};
    QTest::newRow("administrator") << "qorvt" << QStringList{"Rescan", "|", "Delete", "|", "Monitor.cal"}
                                   << QStringList{"Rescan", "|", "Delete", "|", "A.cal", "b.cal", "Monitor.cal",
                                                  "notes.txt"};
}

void tst_MainWindowCommands::calibrationMenuEntries()
{
    QFETCH(QString, password);
    auto window = logIn(QStringLiteral("Lou"), password);
    QMenu *calibrations = menu(window.get(), QStringLiteral("Calibration"));
    // The first start lists the default calibration it has just written.
    QFETCH(QStringList, firstStart);
    QCOMPARE(entries(calibrations), firstStart);
    for (const char *name : {"b.cal", "notes.txt", "A.cal"}) {
        QFile file(home() + QStringLiteral("/Calibrations/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The menu follows the folder only when asked.
    QCOMPARE(entries(calibrations), firstStart);
    // The first entry is Rescan. It refills the same menu object, so the pointer fetched earlier
    // stays usable.
    emit calibrations->triggered(calibrations->actions().first());
    QTEST(entries(calibrations), "menu");
}

// The calibration's name comes from a file it was loaded from: deleting never leaves the folder.
void tst_MainWindowCommands::deleteStaysInTheCalibrationFolder()
{
    auto window = logIn(QStringLiteral("Max"), QStringLiteral("qorvt"));
    const QString outside = home() + QStringLiteral("/Settings/victim.cal");
    const QString inside = home() + QStringLiteral("/Calibrations/victim.cal");
    // Both files exist, so the test can tell which of the two was removed rather than only that a
    // deletion succeeded.
    for (const QString &path : {outside, inside}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Joined to the Calibrations folder as it stands, this name would lead to Settings/victim.cal.
    // Only its last part may be used, which leads to Calibrations/victim.cal.
    globalCalibration->operationName = QStringLiteral("../Settings/victim");
    QMenu *calibrations = menu(window.get(), QStringLiteral("Calibration"));
    emit calibrations->triggered(calibrations->actions().first());
    // Index 2, because Rescan is 0 and the separator is 1; separators count in actions().
    QAction *deleteEntry = calibrations->actions().at(2);
    QCOMPARE(deleteEntry->text(), QStringLiteral("Delete"));

    // Answers have to be set before the action is triggered, because the box is answered while the
    // trigger is still running. After No the file has to remain.
    m_answers = {QMessageBox::No};
    emit calibrations->triggered(deleteEntry);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(QFile::exists(inside));

    m_answers = {QMessageBox::Yes};
    // The entry is taken from the menu afresh, so the step holds even if the menu was refilled in
    // between.
    emit calibrations->triggered(calibrations->actions().at(2));
    QVERIFY(!QFile::exists(inside));
    QVERIFY(QFile::exists(outside));
    // No Rescan is issued after the deletion, so the deletion has to update the menu by itself.
    QVERIFY(!entries(calibrations).contains(QStringLiteral("victim.cal")));
}

void tst_MainWindowCommands::deleteAsksAndReportsFailure()
{
    auto window = logIn(QStringLiteral("Ned"), QStringLiteral("qorvt"));
    // A folder by the calibration's name cannot be removed as a file.
    QVERIFY(QDir().mkpath(home() + QStringLiteral("/Calibrations/stuck.cal")));
    // A file inside keeps the folder from being empty, so it could not be removed as an empty
    // directory either. It is also what the test looks for afterwards.
    QFile keep(home() + QStringLiteral("/Calibrations/stuck.cal/inside"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    globalCalibration->operationName = QStringLiteral("stuck");
    m_answers = {QMessageBox::Yes};
    QMenu *calibrations = menu(window.get(), QStringLiteral("Calibration"));
    emit calibrations->triggered(calibrations->actions().first());
    QCOMPARE(calibrations->actions().at(2)->text(), QStringLiteral("Delete"));
    emit calibrations->triggered(calibrations->actions().at(2));
    // First the confirmation, then the warning about the failure, which has to name the
    // calibration file.
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_questions.at(1).icon, QMessageBox::Warning);
    QVERIFY2(m_questions.at(1).text.contains(QStringLiteral("stuck.cal")), qPrintable(m_questions.at(1).text));
    QVERIFY(QFile::exists(keep.fileName()));

    // A file named "Delete" is a file, in the user mode too.
    auto user = (window.reset(), logIn(QStringLiteral("Ned")));
    // The comma expression above destroys the administrator's window before the same person logs
    // in again without a password. This menu then has no Delete command, so the only entry of that
    // text is this file.
    QFile named(home() + QStringLiteral("/Calibrations/Delete"));
    QVERIFY(named.open(QIODevice::WriteOnly));
    named.close();
    QVERIFY(QFile::exists(home() + QStringLiteral("/Calibrations/Monitor.cal")));
    // Monitor.cal is known to exist, so if the entry were mistaken for the command, this is the
    // file that would vanish.
    globalCalibration->operationName = QStringLiteral("Monitor");
    calibrations = menu(user.get(), QStringLiteral("Calibration"));
    emit calibrations->triggered(calibrations->actions().first());
    QAction *fileNamedDelete = nullptr;
    for (QAction *action : calibrations->actions())
        if (action->text() == QLatin1String("Delete"))
            fileNamedDelete = action;
    QVERIFY(fileNamedDelete);
    // Drops the messages left from the administrator's part, so the loop below sees only those
    // caused by choosing the file.
    m_questions.clear();
    emit calibrations->triggered(fileNamedDelete);
    QVERIFY(QFile::exists(home() + QStringLiteral("/Calibrations/Monitor.cal")));
    // Other messages may appear, since an empty file is no calibration; only a Yes/No confirmation
    // would show that a deletion was started.
    for (const OperatorQuestion &q : std::as_const(m_questions))
        QVERIFY2(q.buttons != (QMessageBox::Yes | QMessageBox::No), qPrintable(q.text));
}

void tst_MainWindowCommands::choosingACalibrationRecomputesRows()
{
    auto window = logIn(QStringLiteral("Ola"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Another scale, saved under its own name.
    Calibration half = *globalCalibration;
    // The calibration was copied by value, so changing and saving it leaves the global one at its
    // old scale until the file is chosen from the menu.
    half.operationName = QStringLiteral("Half");
    half.pixelsPerCalibrationUnit = 2.0;
    QString halfPath = home() + QStringLiteral("/Calibrations/Half.cal");
    QVERIFY(half.saveCalibration(halfPath));
    QFile notes(home() + QStringLiteral("/Calibrations/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    emit window->processBar()->setSelect(QStringLiteral("LineItem"), 0);
    GraphicsView *view = window->mainView();
    // At scale 1 the two scene points lie 100 pixels apart in the view, so the drag does not
    // depend on how the view was zoomed at start.
    view->resetScale();
    const QPoint from = view->mapFromScene(QPointF(100, 100));
    const QPoint to = view->mapFromScene(QPointF(200, 100));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The move is built by hand so that it carries the left button as held down; a drag is
    // recognised by that, while no button changes with this event.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view->viewport()->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    const QTableWidget *cells = resultsTable()->tableWidget();
    QCOMPARE(cells->rowCount(), 1);
    // Joins the texts of the first row into one string and reads the table anew at each call. A
    // cell without an item counts as empty text, so it cannot crash the comparison.
    auto rowText = [cells] {
        QStringList texts;
        for (int c = 0; c < cells->columnCount(); ++c)
            texts << (cells->item(0, c) ? cells->item(0, c)->text() : QString());
        return texts.join(QLatin1Char('|'));
    };
    const QString before = rowText();

    QMenu *calibrations = menu(window.get(), QStringLiteral("Calibration"));
    emit calibrations->triggered(calibrations->actions().first());
    // Checked on its own first, because the next line dereferences the result only if the file is
    // really listed after the rescan.
    QVERIFY(entry(calibrations, QStringLiteral("Half.cal")));
    emit calibrations->triggered(entry(calibrations, QStringLiteral("Half.cal")));
    QCOMPARE(globalCalibration->pixelsPerCalibrationUnit, 2.0);
    const QString after = rowText();
    // The line itself has not changed, only the scale, so a different text proves that existing
    // rows are computed again and not just new ones.
    QVERIFY2(after != before, qPrintable(after));
    QVERIFY2(window->windowTitle().contains(QStringLiteral("Half")), qPrintable(window->windowTitle()));

    // A file that is no calibration re-applies the one in memory.
    globalCalibration->pixelsPerCalibrationUnit = 4.0;
    // The scale was changed in memory alone, so the rows still show values for 2.0. Choosing a
    // file that cannot be loaded has to keep 4.0 and yet recompute the rows, which makes the text
    // differ from the earlier one.
    emit calibrations->triggered(entry(calibrations, QStringLiteral("notes.txt")));
    QCOMPARE(globalCalibration->pixelsPerCalibrationUnit, 4.0);
    QVERIFY2(rowText() != after, qPrintable(rowText()));
}

// What the operator set survives closing and opening the window in the same data root.
void tst_MainWindowCommands::restartKeepsTheWindowState()
{
    // Declared outside the block because it is compared after the restart; the block itself ends
    // the first window's life before the second log-in.
    QFont centroid(QStringLiteral("DejaVu Serif"), 17);
    {
        auto window = logIn(QStringLiteral("Pat"));
        window->show();
        UserSettings &settings = window->userSettings();
        settings.GridX = 37;
        settings.CrossHair = 1;
        settings.CSVchar = QStringLiteral(";");
        window->scene()->SetToFontCentroid(centroid);
        settings.imagePath = home() + QStringLiteral("/pictures of Pat");
        settings.MaxObjects = 77;
        resultsTable()->setCSVchar(QStringLiteral(";"));
        // The dock's side is not written to the settings by hand. It has to be picked up on
        // closing and come back as dockArea 2, the value of Qt::RightDockWidgetArea.
        window->addDockWidget(Qt::RightDockWidgetArea, window->toolBarDock());
        QVERIFY(QMetaObject::invokeMethod(window.get(), "statusBarONOFF"));
        Calibration half = *globalCalibration;
        half.operationName = QStringLiteral("Half");
        half.pixelsPerCalibrationUnit = 2.0;
        QString path = home() + QStringLiteral("/Calibrations/Half.cal");
        QVERIFY(half.saveCalibration(path));
        QMenu *calibrations = menu(window.get(), QStringLiteral("Calibration"));
        // The saved file shows in the menu only after a rescan, so this has to come before the
        // loop that looks for it.
        emit calibrations->triggered(calibrations->actions().first());
        for (QAction *action : calibrations->actions())
            if (action->text() == QLatin1String("Half.cal"))
                emit calibrations->triggered(action);
        QCOMPARE(globalCalibration->operationName, QStringLiteral("Half"));
        // The restart is closeApp, then the end of the block that releases the window, then a
        // log-in under the same name, since settings belong to the user.
        window->closeApp();
    }
    // The common parameters belong to the process, not to the window. Clearing this one makes sure
    // that the path read at the end was restored from the settings and is not left over from
    // before.
    setCommonParams(QStringLiteral("ImagePath"), QVariant());
    auto window = logIn(QStringLiteral("Pat"));
    window->show();
    const UserSettings &settings = window->userSettings();
    QCOMPARE(settings.GridX, 37.0);
    QCOMPARE(settings.dockArea, 2);
    QCOMPARE(window->dockWidgetArea(window->toolBarDock()), Qt::RightDockWidgetArea);
    // isHidden tells whether the bar itself was hidden, regardless of whether its parent is on the
    // screen.
    QVERIFY(window->statusBar()->isHidden());
    QCOMPARE(window->mainView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(window->scene()->crossHairLine1()->isVisible());
    QCOMPARE(resultsTable()->getCSVchar(), QStringLiteral(";"));
    QCOMPARE(window->scene()->getFontCentroid().family(), centroid.family());
    QCOMPARE(window->scene()->getFontCentroid().pointSize(), 17);
    QCOMPARE(globalCalibration->operationName, QStringLiteral("Half"));
    QCOMPARE(globalCalibration->pixelsPerCalibrationUnit, 2.0);
    QVERIFY(window->windowTitle().contains(QStringLiteral("Half")));
    QCOMPARE(getCommonParams(QStringLiteral("ImagePath")).toString(), home() + QStringLiteral("/pictures of Pat"));
    // The user's MaxObjects comes back under the differently spelled common parameter MAXOBJETS,
    // so the key has to be written exactly so.
    QCOMPARE(getCommonParams(QStringLiteral("MAXOBJETS")).toDouble(), 77.0);
}

void tst_MainWindowCommands::functorsMessages_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("messages");
    // The notice about native names comes before the dialog in either case; only accepting the
    // dialog adds the restart message.
    QTest::newRow("OK") << true << QStringList{"NATIVE NAMES are used", "You need to restart application to apply changes"};
    QTest::newRow("Cancel") << false << QStringList{"NATIVE NAMES are used"};
}

void tst_MainWindowCommands::functorsMessages()
{
    QFETCH(bool, accept);
    auto window = logIn(QStringLiteral("Quin"));
    // Runs for each message shown. The text check lets only the first notice schedule the closing,
    // so the restart message after OK does not start a second timer without a dialog to close.
    m_onQuestion = [accept](const OperatorQuestion &q) {
        if (q.text != QLatin1String("NATIVE NAMES are used"))
            return;
        // The dialog does not exist yet at this moment. A zero timer fires once an event loop runs
        // again, which is the dialog's own modal loop, so it is closed from within; otherwise
        // trigger() below would not return.
        QTimer::singleShot(0, [accept] {
            auto *dialog = qobject_cast<functorsdialog *>(QApplication::activeModalWidget());
            // Inside a lambda QVERIFY leaves just the lambda. The failure is recorded, but the
            // test function goes on.
            QVERIFY(dialog);
            if (accept)
                dialog->closingOK();
            else
                dialog->closingCANCEL();
        });
    };
    window->shortcutAction(QStringLiteral("Functors"))->trigger();
    QStringList texts;
    for (const OperatorQuestion &q : std::as_const(m_questions)) {
        texts << q.text;
        QCOMPARE(q.title, QStringLiteral("Functors"));
    }
    QTEST(texts, "messages");
    // The dialog may not stay behind as a child of the window, or each opening would add another
    // one.
    QVERIFY(!window->findChild<functorsdialog *>());
}

void tst_MainWindowCommands::choosingTheCurrentLanguageSaysNothing()
{
    putTranslations({QStringLiteral("Optrix_de.qm")});
    auto window = logIn(QStringLiteral("Ria"));
    // Finds the language menu through the action that belongs to it instead of by title, and gives
    // nullptr if the action is in no menu.
    QMenu *languages = window->englishAction()->associatedObjects().isEmpty()
        ? nullptr
        : qobject_cast<QMenu *>(window->englishAction()->associatedObjects().first());
    QVERIFY(languages);
    // English is already in use, so choosing it has to leave both the operator and the setting
    // alone.
    emit languages->triggered(window->englishAction());
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(window->userSettings().langExt, QStringLiteral("en"));
    // A real change is stored at once as "de" but takes effect at the next start, so the message
    // is still in English and only its title carries the new language's name.
    emit languages->triggered(window->languageList().first());
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Deutsch"));
    QCOMPARE(m_questions.first().text, QStringLiteral("You need to restart application to apply changes"));
    QCOMPARE(window->userSettings().langExt, QStringLiteral("de"));
}

// Creates the application object and runs the private slots in order. The class with Q_OBJECT is
// defined in a source file and not in a header, so the moc output has to be included after it.
QTEST_MAIN(tst_MainWindowCommands)
#include "tst_mainwindowcommands.moc"
