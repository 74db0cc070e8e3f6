#include "framework/abstractbaseitem.h"
#include "clippedtexts.h"
#include "config/adminpassworddialog.h"
#include "config/asfsettingsdialog.h"
#include "config/componentsdialog.h"
#include "config/coresettings.h"
#include "config/functorsdialog.h"
#include "config/settings.h"
#include "config/toolbarsdialog.h"
#include "config/userconfig.h"
#include "config/usersettings.h"
#include "widgora/ctkpopupwidget.h"
#include "dockpages/gammaandlevels.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarprocess.h"
#include "grabdexasf.h"
#include "histogram/lookuptables.h"
#include "annotations/operatordialogs.h"
#include "results/reportdialog.h"
#include "results/tableview.h"
#include "windowfixture.h"
#include "scene/mesurescene.h"
#include "shell/aboutdlg.h"
#include "shell/csvreader.h"
#include "shell/cvndialog.h"
#include "shell/dxfdialog.h"
#include "shell/oxdockwidget.h"
#include "shell/secondwindow.h"
#include "shell/text2speech.h"
#include "system/systemfigures.h"
#include "video/recorderclass.h"
#include "video/videopluginloader.h"
#include "views/alternateview.h"
#include "views/graphicsview.h"
#include "views/previewfiledialog.h"
#include "widgora/widgetpopup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {

// The program's translations of a language installed for as long as it lives; none for English.
class Language
{
public:
    explicit Language(const QString& code)
    {
        if (code == QLatin1String("en"))
            return;
        const QString folder = QStringLiteral(OPTRIX_TRANSLATIONS_DIR);
        for (const char* module : {"Optrix_", "Pixelor_", "Figuron_", "Camvex_"}) {
            auto translator = std::make_unique<QTranslator>();
            if (!translator->load(QLatin1String(module) + code, folder))
                continue;
            QCoreApplication::installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
        }
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QStringLiteral("qt_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            m_translators.push_back(std::move(qt));
        }
    }
    ~Language()
    {
        for (const auto& translator : m_translators)
            QCoreApplication::removeTranslator(translator.get());
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
    int loaded() const { return int(m_translators.size()); }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

// The entries of a combo box's opened list that, under the pointer, draw no text: each row's
// strokes must differ from its background, wherever that background is.
QStringList blankRows(QComboBox* combo)
{
    QStringList blank;
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return {QStringLiteral("the list never opened")};
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QRect place = list->visualRect(index);
        QTest::mouseMove(list->viewport(), place.center());
        list->setCurrentIndex(index);
        QCoreApplication::processEvents();
        const QImage shown = list->viewport()->grab(place).toImage();
        const QRgb background = shown.pixel(shown.width() - 3, shown.height() / 2);
        int strokes = 0;
        for (int y = 2; y < shown.height() - 2; ++y)
            for (int x = 2; x < shown.width() / 2; ++x)
                strokes += qAbs(qGray(shown.pixel(x, y)) - qGray(background)) > 80;
        if (strokes <= 20)
            blank << combo->objectName() + QStringLiteral(" > ") + combo->itemText(row);
    }
    combo->hidePopup();
    return blank;
}

} // namespace

// Every window and dialog of the program, shown at the running platform's default font, shows its
// labels', buttons' and group boxes' texts whole.
class tst_WindowTexts : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainWindowPages_data() { languages(); }
    void mainWindowPages();
    void pagePopUps_data() { languages(); }
    void pagePopUps();
    void serverAddressShowsWhole();
    void highlightedUnitIsReadable_data() { languages(); }
    void highlightedUnitIsReadable();
    void dialogs_data() { languages(); }
    void dialogs();
    void wrongPasswordNoteShowsWhole_data() { languages(); }
    void wrongPasswordNoteShowsWhole();
    void cameraWindow_data() { languages(); }
    void cameraWindow();
    void cameraListsAreReadable_data() { languages(); }
    void cameraListsAreReadable();

private:
    static void languages();
    std::unique_ptr<MainWindow> makeWindow(const QString& language);
    std::unique_ptr<MainWindow> makeCameraWindow(const QString& language);

    // The language of the window makeWindow() made, installed until cleanup().
    std::unique_ptr<Language> m_language;
};

// Each window in every language the program ships.
void tst_WindowTexts::languages()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("French") << "fr";
}

void tst_WindowTexts::init()
{
    setUpHome();
    setExecOperatorDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
}

void tst_WindowTexts::cleanup()
{
    m_language.reset();
    tearDownHome();
    setExecOperatorDialogHandler({});
    // The camera's plug-in, once loaded, stays out of the next window.
    if (qEnvironmentVariableIsSet("OPTRIX_CAPTURE")) {
        VideoPluginLoader::destroy();
        qunsetenv("OPTRIX_CAPTURE");
        qunsetenv("OPTRIX_DEVICE_EVENTS");
    }
}

// Shown in the language with every optional page of the dock; null when the language's
// translations (the program's three modules at least) did not load.
std::unique_ptr<MainWindow> tst_WindowTexts::makeWindow(const QString& language)
{
    m_language = std::make_unique<Language>(language);
    if (language != QLatin1String("en") && m_language->loaded() < 3) {
        qWarning("Only %d translations of %s loaded", m_language->loaded(), qPrintable(language));
        return nullptr;
    }
    auto window = logIn(QStringLiteral("Tester"));
    window->userSettings().BarLibImages = 1;
    window->userSettings().BarWShed = 1;
    window->userSettings().BarMultifocus = 1;
    window->userSettings().BarHardness = 1;
    window->rebuildOptionalToolBars();
    window = shown(std::move(window));
    if (window) {
        // The size the window takes on a 1600 x 1000 screen, whatever the test platform's screen is.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1600, 1000);
        QCoreApplication::processEvents();
    }
    return window;
}

// The main window with each page of its dock shown in turn: Tools (with its server address),
// Calib, LibImages, WShed, MFocus and Hardness.
void tst_WindowTexts::mainWindowPages()
{
    QFETCH(QString, language);
    auto window = makeWindow(language);
    QVERIFY(window);
    OxDockWidget* dock = window->cameraDock();
    QCOMPARE(dock->count(), 6);
    QStringList clipped;
    for (int page = 0; page < dock->count(); ++page) {
        dock->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (const QString& text : clippedTexts(window.get()))
            clipped << dock->pageTitle(page) + QStringLiteral(" page > ") + text;
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// The pop-ups of the dock's pages: the detection limits a right click on the Tools page opens, and
// each page's sliding ones (the item pickers, the calibration's, the multi-focus aperture's).
void tst_WindowTexts::pagePopUps()
{
    QFETCH(QString, language);
    auto window = makeWindow(language);
    QVERIFY(window);
    OxDockWidget* dock = window->cameraDock();
    ToolBarProcess* tools = window->processBar();
    dock->setCurrentIndex(dock->indexOf(tools));
    const QPoint inside = tools->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, tools->mapToGlobal(inside));
    QCoreApplication::sendEvent(tools, &rightClick);
    auto* limits = tools->findChild<WidgetPopup*>();
    QVERIFY(limits);
    QVERIFY(QTest::qWaitForWindowExposed(limits));
    QStringList clipped = clippedTexts(QList<QWidget*>{limits});
    limits->hide();

    int opened = 0;
    for (int page = 0; page < dock->count(); ++page) {
        dock->setCurrentIndex(page);
        for (ctkPopupWidget* popup : dock->pageAt(page)->findChildren<ctkPopupWidget*>()) {
            if (!popup->isActive())
                continue;
            popup->showPopup();
            QTRY_VERIFY(popup->isOpen());
            ++opened;
            for (const QString& text : clippedTexts(popup))
                clipped << dock->pageTitle(page) + QStringLiteral(" page's pop-up > ") + text;
            popup->hidePopup();
        }
    }
    QVERIFY(opened >= 3);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// The Tools page's image server address, once a saving mode shows it, is whole for the widest IPv4
// address too.
void tst_WindowTexts::serverAddressShowsWhole()
{
    struct WidestAddress : ProcessHost
    {
        QString serverAddressText() const override { return QStringLiteral("255.255.255.255:8080"); }
    } host;
    ToolBarProcess page(nullptr, 0, nullptr, nullptr, &host);
    page.labelIP->show();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QStringList clipped = clippedTexts(&page);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// The calibration page's unit list, opened, draws the entry under the pointer with its text: the
// window's white backgrounds once left it white on white.
void tst_WindowTexts::highlightedUnitIsReadable()
{
    QFETCH(QString, language);
    auto window = makeWindow(language);
    QVERIFY(window);
    OxDockWidget* dock = window->cameraDock();
    dock->setCurrentIndex(dock->indexOf(window->calibBar()));
    auto* units = window->calibBar()->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"));
    QVERIFY(units);
    const QStringList blank = blankRows(units);
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QStringLiteral("\n"))));
}

// The dialogs and windows the program opens besides its main window, each shown as the program
// shows it.
void tst_WindowTexts::dialogs()
{
    QFETCH(QString, language);
    auto window = makeWindow(language);
    QVERIFY(window);
    MainWindow* main = window.get();
    const QString folder = m_home->path();
    QString dxfFolder = folder;
    QString cvnFolder = folder;
    _ASF_PARAMETERS_ asfParameters;
    int previewMode = 1;
    IPPLUTS levels;
    LUTreset(&levels);

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(new LoginDialog);
    windows.emplace_back(new AdminPasswordDialog(main));
    auto* about = new AboutDlg(main);
    about->setupAbout();
    windows.emplace_back(about);
    windows.emplace_back(new coreSettings(main, &main->userSettings(), 3, SystemFigures::read()));
    windows.emplace_back(new functorsdialog(main, main->config()));
    windows.emplace_back(new settings(main, &main->config()->shortcutGroups));
    windows.emplace_back(new toolbarsdialog(main, &main->userSettings()));
    windows.emplace_back(new componentsdialog(main, VideoPluginLoader::instance()));
    windows.emplace_back(new asfSettingsDialog(main, &asfParameters, &previewMode));
    windows.emplace_back(new reportDialog(main));
    windows.emplace_back(new tableview);
    // The levels dialog and its threshold form.
    windows.emplace_back(new GammaAndLevels(main, nullptr, 0, 2, 0, &levels));
    windows.emplace_back(new GammaAndLevels(main, nullptr, 0, 2, 1, &levels));
    windows.emplace_back(new CsvReader(nullptr, folder, QLatin1Char(';')));
    windows.emplace_back(new DXFdialog(main, dxfFolder, QRectF(0, 0, 640, 480)));
    windows.emplace_back(new CVNdialog(main, cvnFolder, QRectF(0, 0, 640, 480), 0));
    windows.emplace_back(new text2speech(nullptr, QLocale(QLocale::English), folder, false));
    windows.emplace_back(new recorderClass);
    windows.emplace_back(new alternateView(nullptr, main->mainView(), main->scene()));
    windows.emplace_back(new SecondWindow(main));
    auto* preview = new PreviewFileDialog(main, QStringLiteral("Select file"), folder, QString());
    preview->resize(1024, 512); // as the open command sizes it
    windows.emplace_back(preview);

    QList<QWidget*> shown;
    for (const auto& each : windows) {
        each->show();
        QVERIFY2(QTest::qWaitForWindowExposed(each.get()), each->metaObject()->className());
        shown << each.get();
    }
    QStringList clipped = clippedTexts(shown);
    // Qt's own file dialog shows the folder's path, which may be any length, in its folder list.
    clipped.removeIf([](const QString& text) { return text.startsWith(QLatin1String("PreviewFileDialog > lookInCombo ")); });
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// After a password that opens only the user mode, the status bar says so whole in the window as
// it opens on a 1600 x 1000 screen.
void tst_WindowTexts::wrongPasswordNoteShowsWhole()
{
    QFETCH(QString, language);
    const Language translated(language);
    QVERIFY(language == QLatin1String("en") || translated.loaded() >= 3);
    auto window = shown(logIn(QStringLiteral("Tester"), QStringLiteral("Administrator")));
    QVERIFY(window);
    window->setWindowState(Qt::WindowNoState);
    window->resize(1600, 1000);
    QCoreApplication::processEvents();
    const auto* status = window->findChild<QLabel*>(QStringLiteral("statusMessageLabel"));
    QVERIFY(status);
    const QString note = QCoreApplication::translate("MainWindow", "User mode opened: the password is not the administrator's");
    QVERIFY2(status->text().contains(note), qPrintable(status->text()));
    const QStringList clipped = clippedTexts(window->statusBar());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// The window of an unattended start in a new data root, which piles its notes on the status bar,
// with the camera plug-in then opened: its tool bar above the view, its port question one more
// note.
std::unique_ptr<MainWindow> tst_WindowTexts::makeCameraWindow(const QString& language)
{
    qputenv("OPTRIX_CAPTURE", "simulated");
    qputenv("OPTRIX_DEVICE_EVENTS", (m_home->path() + QStringLiteral("/events")).toUtf8());
    VideoPluginLoader::destroy();
    VideoPluginLoader::instance()->loadPlugins(QFileInfo(QStringLiteral(CAMVEX_PATH)).absolutePath());
    m_language = std::make_unique<Language>(language);
    if (language != QLatin1String("en") && m_language->loaded() < 4) {
        qWarning("Only %d translations of %s loaded", m_language->loaded(), qPrintable(language));
        return nullptr;
    }
    MainWindow::setLoginScript({});
    qputenv("OPTRIX_LOGIN_USER", "Tester");
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
    qunsetenv("OPTRIX_LOGIN_USER");
    window = shown(std::move(window));
    if (!window)
        return nullptr;
    window->setWindowState(Qt::WindowNoState);
    window->resize(1600, 1000);
    QAction camera(QStringLiteral("Camvex"));
    QMetaObject::invokeMethod(window.get(), "videoAction", Q_ARG(QAction*, &camera));
    if (!window->activeVideo())
        return nullptr;
    QCoreApplication::processEvents();
    return window;
}

// The status bar starts with the newest of the piled notes, whole, and its tip keeps them all in
// their order; with the camera's tool bar taking its height, the dock's pages and the bar itself
// show their texts whole.
void tst_WindowTexts::cameraWindow()
{
    QFETCH(QString, language);
    auto window = makeCameraWindow(language);
    QVERIFY(window);
    const auto* status = window->findChild<QLabel*>(QStringLiteral("statusMessageLabel"));
    QVERIFY(status);
    const QStringList notes = status->toolTip().split(QLatin1Char('\n'));
    QVERIFY2(notes.size() >= 2, qPrintable(status->text()));
    const QString portNote = QCoreApplication::translate("MainWindow", "Visca Config") + QStringLiteral(": ")
        + QCoreApplication::translate("MainWindow", "no serial port chosen (unattended start)");
    QCOMPARE(notes.last(), portNote);
    QVERIFY2(status->text().startsWith(portNote), qPrintable(status->text()));
    const int room = status->contentsRect().width();
    QVERIFY2(QFontMetrics(status->font()).horizontalAdvance(portNote) <= room,
             qPrintable(QStringLiteral("%1 in %2 px").arg(portNote).arg(room)));

    // The whole screen, and the screen less a window manager's title bar and panel.
    OxDockWidget* dock = window->cameraDock();
    QStringList clipped;
    for (int height : {1000, 920}) {
        window->resize(1600, height);
        for (int page = 0; page < dock->count(); ++page) {
            dock->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QString& text : clippedTexts(window.get()))
                if (!text.startsWith(QLatin1String("statusMessageLabel ")))
                    clipped << QStringLiteral("%1 px high, %2 page > %3").arg(height).arg(dock->pageTitle(page), text);
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// The camera tool bar's lists (devices, formats, mirroring) draw the row under the pointer with
// its text.
void tst_WindowTexts::cameraListsAreReadable()
{
    QFETCH(QString, language);
    auto window = makeCameraWindow(language);
    QVERIFY(window);
    QStringList blank;
    int lists = 0;
    for (const char* name : {"deviceCombo", "formatCombo", "mirrorCombo"}) {
        auto* list = window->findChild<QComboBox*>(QLatin1String(name));
        QVERIFY2(list, name);
        QVERIFY2(list->count() > 0, name);
        blank << blankRows(list);
        ++lists;
    }
    QCOMPARE(lists, 3);
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QStringLiteral("\n"))));
}

QTEST_MAIN(tst_WindowTexts)
#include "tst_windowtexts.moc"
