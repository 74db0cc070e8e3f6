/*
 * Builds the main window, wires its parts together and takes them apart again. The constructor
 * follows a fixed order: calibration and login, then the user's settings, then view, scene,
 * actions and dock pages, and last the signals that need all of these. Scene, table and pages are
 * given host objects through which they reach the window. Camera plug-ins may be loaded after the
 * first paint, so code that uses them has to cope with their absence. Every way of closing ends in
 * CleanUP(), which m_cleanedUp keeps from running twice.
 */
#include "mainwindow.h"
#include "aboutdlg.h"
#include "mainwindowhosts.h"
#include "mainwindowprocesshost.h"
#include "mainwindowimageshost.h"

#include "csvreader.h"
#include "fileutils.h"
#include "logindialog.h"
#include "oxdockwidget.h"
#include "secondwindow.h"
#include "scenewiring.h"
#include "startup.h"
#include "startupphases.h"
#include "streamserver.h"

#include "calibration.h"
#include "framework/commonparams.h"
#include "config/adminpassworddialog.h"
#include "config/configfiles.h"
#include "config/functorsdialog.h"
#include "config/loginpasswords.h"
#include "framework/abstractbaseitem.h"
#include "videointerface.h"
#include "views/alternateview.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "views/graphicsview.h"
#include "scene/mesurescene.h"
#include "results/tableview.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "processingfactory.h"
#include "programfolders.h"
#include "safesave.h"
#include "system/systeminfo.h"
#include "system/systemnotifier.h"
#include "userfolders.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarimages.h"
#include "dockpages/toolbarmultifocus.h"
#include "dockpages/linestylefiles.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/widgetdashstyle.h"
#include "dockpages/widgetlinewidth.h"
#include "dockpages/toolbarwshade.h"
#include "video/recorderclass.h"
#include "video/videopluginloader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

#include <cmath>
#include <initializer_list>
#include <optional>

#include <cstdio>

// Set early in the constructor, before the parts are built. The destructor clears it only if it
// still names that window, so destroying an older window does not wipe out a newer one.
MainWindow *theMainWindow = nullptr;

// Members are initialised in the order the class declares them, whatever the order written here.
// The settings context must therefore be declared before m_config, which receives it, and m_config
// before m_userSettings, which is taken from it. The hosts get a reference to a window that is
// still being built, so they must not use its parts in their constructors.
MainWindow::MainWindow(const QString &language, const QString &user, QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_settingsContext(std::make_unique<MainWindowSettingsContext>(*this, UserSettings::languageOf(language)))
    , m_sceneHost(std::make_unique<MainWindowSceneHost>(*this))
    , m_tableHost(std::make_unique<MainWindowTableHost>(*this))
    , m_processHost(std::make_unique<MainWindowProcessHost>(*this))
    , m_imagesHost(std::make_unique<MainWindowImagesHost>(*this))
    , m_config(new UserConfig(m_settingsContext.get(), UserSettings::languageOf(language), this))
    , m_userSettings(m_config->userSettings)
{
    initShellResources();
    m_currentFileName = tr("untitled");
    theMainWindow = this;

    m_cameraDock = new OxDockWidget(this);

    // Emptied here and again right after runLogin(), so that no entry outlasts the login.
    m_userSettings.passwordList.clear();
    m_userSettings.userName = UserFolders::userName();
    m_userSettings.langExt = UserSettings::languageOf(language);

    setCurrentFile(QString());
    m_config->functorMap.clear();

    const QString address = SystemInfo::localIPv4();
    m_serverAddressText = address + QStringLiteral(":8080");

    m_config->shortcutGroups.clear();
    m_config->defaultShortcuts();

    // Many steps below use globalCalibration without testing it, from the operator name to the
    // scene rectangle, so it has to be created before them.
    createGlobalCalibration();
    globalCalibration->operatorName = m_userSettings.userName;

    // The user name decides which folders, settings and processing data are used below, so the
    // login has to be over before any of them is touched.
    runLogin();
    m_userSettings.passwordList.clear();
    StartupPhases::mark("login");

    auto *splash = new QSplashScreen(QPixmap());
    splash->setPixmap(QPixmap(QStringLiteral(":/logoBX.png")));
    splash->show();

    // Camera plug-ins (with their modules and translations) load after the first paint or at
    // their first use; a loader made beforehand, as tests make one, is taken at once.
    m_pluginLanguage = m_userSettings.langExt;
    // The name passed to the constructor matters here just as given or empty; the plug-ins get the
    // name held in the settings, or none.
    m_pluginUser = user.isEmpty() ? QString() : m_userSettings.userName;
    const bool pluginsGiven = VideoPluginLoader::existingInstance() != nullptr;
    if (pluginsGiven)
        m_config->loadPluginTranslators(m_pluginLanguage, m_pluginUser);

    createWorkingFolders();
    StartupPhases::mark("folders");

    InitToolsNames();
    InitProcessingNames();
    processingSetUserName(m_userSettings.userName);
    // The result is kept for later: the default calibration is written only after a start whose
    // settings could not be loaded.
    const bool settingsLoaded = m_config->loadUserSettings(m_userSettings.userName);
    // Said before anything is saved over a damaged file; the damaged one is kept beside it.
    for (const QString &note : m_config->takeLoadNotes())
        addStartupNote(note);
    // Published from what was loaded, or from the defaults a failed load leaves.
    publishCommonParams();
    StartupPhases::mark("names and user settings");

    HoverEventItemSetup({double(m_userSettings.DefMarkerSize)},
                        {m_userSettings.DefColor, m_userSettings.DefLockColor, m_userSettings.DefUnlockColor});
    applyStyle();
    // A settings file may hold any number, so it is brought into range before the calibration, and
    // through it the displayed values, take it over.
    m_userSettings.precisionNumber = Calibration::boundedPrecision(m_userSettings.precisionNumber);
    globalCalibration->precisionNumber = m_userSettings.precisionNumber;

    StartupPhases::mark("style");

    createViewAndScene();
    StartupPhases::mark("view and scene");
    createActions();
    createMenus();
    StartupPhases::mark("actions and menus");
    // The pages take the view and the scene in their constructors, so both must exist by now. The
    // status labels are made here as well, and notes collected before this point become visible at
    // the end of the call.
    createToolBarDock();
    StartupPhases::mark("tool bar dock");
    // This connects the scene, both views, the menus' actions and the dock pages, most of them
    // without a null test, so it has to follow all the steps that create them.
    connectSignals();
    createSystemNotifier();
    m_config->applyShortcuts();
    updateRecentFileActions();
    StartupPhases::mark("signals, notifier, shortcuts");

    if (tableview *table = resultsWindow()) {
        table->setCSVchar(m_userSettings.CSVchar);
        table->setReportModel(m_userSettings.reportModel);
    }
    QColor crossHair = m_userSettings.CrossHairColor;
    m_scene->SetCrossHair(m_userSettings.CrossHair != 0, crossHair);

    settleLogin();
    StartupPhases::mark("login settled");

    restoreLineStyle();

    // At least one pixel each way, so a camera state without a size still gives a usable underlay.
    const int width = qMax(1, int(globalCalibration->cameraState.imageWidth));
    const int height = qMax(1, int(globalCalibration->cameraState.imageHeight));
    m_scene->setPlainUnderlay(QSize(width, height), QColor(255, 255, 255));
    m_scene->SetGridUpdateSize(m_userSettings.GridX, m_userSettings.GridY, 1.0);
    m_mainView->resetScale();
    if (m_alternateViewWindow)
        m_alternateViewWindow->resetScale();

    // An unattended start tells what the calibration files say instead of showing it.
    std::optional<OperatorMessagesAsNotes> calibrationNotes;
    // The object lives from here until the reset() below, and in between the messages of the
    // calibration code arrive in this function. An attended start leaves the optional empty, and
    // the messages are shown as usual.
    if (m_unattended)
        calibrationNotes.emplace([this](const OperatorQuestion &message) {
            // A note has to stay on one line: the status bar shows the notes in a row, and the
            // tool tip gives each a line of its own.
            QString text = message.text;
            addStartupNote(message.title + QStringLiteral(": ") + text.replace(QLatin1Char('\n'), QLatin1Char(' ')));
        });
    // The shared default calibration is written only when missing: it may hold a real calibration.
    if (!settingsLoaded && !globalCalibration->operationName.contains(QLatin1Char('/'))) {
        // The operation name becomes part of the path, which is why one containing '/' was ruled
        // out: it could lead into another folder.
        QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/')
            + globalCalibration->operationName + QStringLiteral(".cal");
        // The menus were built before the file existed.
        if (!QFileInfo::exists(path) && globalCalibration->saveCalibration(path))
            calibMenuUpdate();
    }

    // Read whatever its name: a calibration saved under the built-in default's name is a real one.
    // The decimals stay the user's, as the configuration last set them.
    if (!m_userSettings.CALIB.isEmpty()) {
        // A temporary action stands in for a menu entry, so the stored calibration takes the same
        // route as one picked from the calibration menu. The action is gone at the end of the
        // block, so the slot must not keep its address.
        QAction action(m_userSettings.CALIB + QStringLiteral(".cal"), nullptr);
        calibrationAction(&action);
        if (globalCalibration->precisionNumber != m_userSettings.precisionNumber) {
            globalCalibration->precisionNumber = m_userSettings.precisionNumber;
            m_scene->SceneSetCalibration();
        }
    }
    // From here on messages are no longer turned into notes, so later questions reach the operator
    // again.
    calibrationNotes.reset();
    auto *firstPaint = new FirstPaintWatch(this);
    if (pluginsGiven) {
        m_cameraPluginsLoaded = true;
        if (m_unattended)
            quietPluginQuestions(true);
    } else {
        // The zero timer puts the loading into a later turn of the event loop, after the paint
        // event has been handled. The plug-ins may be needed sooner, and about(), for one, calls
        // ensureCameraPlugins() itself.
        connect(firstPaint, &FirstPaintWatch::painted, this,
                [this] { QTimer::singleShot(0, this, &MainWindow::ensureCameraPlugins); });
    }
    // The side bar is set through a file dialog that is built and dropped, with its file system
    // model and the model's thread: work the first paint need not wait for.
    connect(firstPaint, &FirstPaintWatch::painted, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // The side bar may have been set in the meantime by a file dialog that needed it,
            // hence the test when the timer fires.
            if (m_sidebarPending)
                initFileDialogSidebar();
        });
    });
    if (!m_userSettings.VIDEO.isEmpty()) {
        m_statusMessageLabel->setText(QStringLiteral("AutoInstall : ") + m_userSettings.VIDEO);
        // As with the calibration, a temporary action carries the stored name into the menu's own
        // slot, so a start-up choice and a menu choice run the same code.
        QAction action(m_userSettings.VIDEO, nullptr);
        videoAction(&action);
    }
    processingfromXML(m_userSettings.userName);

    Qt::WindowFlags windowFlagsNow = windowFlags();
    // The title bar loses its close button but keeps title, minimise and maximise.
    // setWindowFlags() hides a window that is already visible, which makes construction the right
    // time for it.
    windowFlagsNow &= ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    windowFlagsNow |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;
    setWindowFlags(windowFlagsNow);
    move(0, 0);
    // Without a window manager the maximised state is only a wish: fill the screen as well.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(windowState() ^ Qt::WindowMaximized);
    adjustWindowTitle();
    m_cameraDock->adjustSize();
    m_toolBarDock->adjustSize();
    // The dock may be as wide as the tools page plus 15 pixels. rebuildOptionalToolBars() sets the
    // same limit, so a change here belongs there too.
    m_cameraDock->setMaximumWidth(qMax(m_processBar->width(), m_processBar->sizeHint().width()) + 15);
    splash->finish(nullptr);
    delete splash;

    // The counters continue from the number of snapshot files already present in the two folders.
    m_snapCounter = int(snapshotFileList(m_snapshotFolder).size());
    m_instantSnapshotCounter = int(snapshotFileList(m_userSettings.imagePath).size());
    StartupPhases::mark("window built");
}

MainWindow::~MainWindow()
{
    if (m_unattended)
        quietPluginQuestions(false);
    // Set before CleanUP(), so that settings which cannot be saved are reported on stderr alone:
    // no dialog may open over a window being destroyed.
    m_tearingDown = true;
    // Returns at once when closing the window has already cleaned up; a window destroyed without
    // being closed is cleaned up here.
    CleanUP();
    m_cleanedUp = true;
    // The scene goes first, while the window its signals reach is still whole; its results table
    // goes with it.
    if (m_scene) {
        // Cut first, so nothing the scene emits while it is destroyed runs a slot of this window.
        // Left to QObject's clean-up of children, the scene would go after this class's own
        // members, the hosts it was given among them.
        disconnect(m_scene, nullptr, this, nullptr);
        delete m_scene;
        m_scene = nullptr;
    }
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

// ---- construction steps ---------------------------------------------------------------------------

void MainWindow::publishCommonParams()
{
    auto publish = [](const char *key, const QVariant &value) { setCommonParams(QString::fromLatin1(key), value); };
    // The mode follows once the login is settled.
    publish(CommonParamsKey::UserName, m_userSettings.userName);
    // The settings reach other parts as copies under these keys, so a later change of a setting
    // has no effect there until it is published again.
    publish(CommonParamsKey::SmileyPath, m_userSettings.smileysPath);
    publish(CommonParamsKey::ImagePath, m_userSettings.imagePath);
    publish(CommonParamsKey::DocPath, m_userSettings.docPath);
    // The casts fix the type stored in the QVariant as double, whatever type the setting has.
    publish(CommonParamsKey::MinArea, double(m_userSettings.mMinAreaObjects));
    publish(CommonParamsKey::MaxObjets, double(m_userSettings.MaxObjects));
    publish(CommonParamsKey::LassoOpacity, 0.3);
    publish(CommonParamsKey::MinFormLimit, m_userSettings.MinFormLimit);
    publish(CommonParamsKey::MaxFormLimit, m_userSettings.MaxFormLimit);
}

void MainWindow::applyStyle()
{
    // create() returns null for a name it does not know, and the present style then stays.
    // QApplication takes ownership of the style it is given.
    if (QStyle *style = QStyleFactory::create(widgetStyleName()))
        QApplication::setStyle(style);
    qApp->setStyleSheet(windowStyleSheet(m_userSettings.style, styleSheetPath()));
}

void MainWindow::restoreLineStyle()
{
    // The files hold the operator's last choice; a value the pickers do not offer reads as 1.
    const int width = LineStyleFiles::readWidth();
    const int dash = LineStyleFiles::readDashStyle();
    // Each value goes to the tools page and to its picker, so that what the picker shows and what
    // is drawn agree. The page must exist, which puts this after createToolBarDock().
    m_processBar->DolineWidthChanged(width);
    m_processBar->lineWidthPicker()->setCurrentLineWidth(width);
    m_processBar->DolineDashStyleChanged(dash);
    m_processBar->dashStylePicker()->setCurrentDashStyle(dash);
}

void MainWindow::createViewAndScene()
{
    setMouseTracking(true);
    m_mainView = new GraphicsView(this);
    m_scene = new MesureScene(m_sceneHost.get(), this);
    // Made known at once, because code without a pointer of its own, such as the DXF selector's
    // preview, finds the scene through mainScene().
    MesureScene::setMainScene(m_scene);
    m_scene->setTableHost(m_tableHost.get());
    // One scene unit is one camera pixel here: the rectangle takes the image's width and height
    // from the calibration's camera state.
    m_scene->setSceneRect(0, 0, globalCalibration->cameraState.imageWidth, globalCalibration->cameraState.imageHeight);
    m_scene->setBackgroundBrush(QBrush(m_userSettings.SceneBkColor));
    m_scene->SetGridUpdateSize(m_userSettings.GridX, m_userSettings.GridY, 1.0);
    m_mainView->setStyleSheet(QStringLiteral("background: transparent"));
    m_mainView->setScene(m_scene);
    setCentralWidget(m_mainView);
    // Built now but kept hidden, so connectSceneSignals() can connect its signal; AlternateView()
    // shows it later.
    m_alternateViewWindow = new alternateView(this, m_mainView, m_scene);
    m_alternateViewWindow->hide();
}

void MainWindow::createToolBarDock()
{
    // The first two pages have fixed places: tools at 0 and calibration at 1, the number
    // dialogCalibration() selects. Optional pages are added behind them, and the camera page, when
    // there is one, comes last.
    m_processBar = new ToolBarProcess(this, 0, m_mainView, m_scene, m_processHost.get());
    m_calibBar = new ToolBarCalib(this, 1, m_mainView, m_scene, m_processHost.get());
    // The optional pages start as null because addPage leaves a member untouched when its setting
    // is off, and the code after it tests these pointers.
    m_imagesBar = nullptr;
    m_wShadeBar = nullptr;
    m_multiFocusBar = nullptr;
    m_hardnessBar = nullptr;
    m_cameraDock->insertPage(0, m_processBar, tr("Tools"));
    m_cameraDock->insertPage(1, m_calibBar, tr("Calib"));
    createOptionalToolBars();
    m_cameraDock->setCurrentIndex(0);

    m_toolBarDock = new QDockWidget(this);
    m_toolBarDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_toolBarDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_toolBarDock->setWidget(m_cameraDock);
    const int area = m_userSettings.dockArea;
    // Any stored value other than the right side means the left, so an unset or unknown number
    // still gives an allowed area.
    addDockWidget(area == Qt::RightDockWidgetArea ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, m_toolBarDock);

    statusBarONOFF();

    m_positionLabel = new QLabel(this);
    m_scaleLabel = new QLabel(this);
    m_statusMessageLabel = new QLabel(this);
    m_positionLabel->setObjectName(QStringLiteral("positionLabel"));
    m_scaleLabel->setObjectName(QStringLiteral("scaleLabel"));
    m_statusMessageLabel->setObjectName(QStringLiteral("statusMessageLabel"));
    const QSize hint = m_scaleLabel->sizeHint();
    m_positionLabel->setMinimumSize(12 * hint.width(), hint.height());
    m_scaleLabel->setMinimumSize(12 * hint.width(), hint.height());
    m_statusMessageLabel->setMinimumSize(48 * hint.width(), hint.height());
    statusBar()->addPermanentWidget(m_positionLabel, 0);
    statusBar()->addPermanentWidget(m_scaleLabel, 0);
    statusBar()->addPermanentWidget(m_statusMessageLabel, 0);
    m_positionLabel->setText(QStringLiteral("X: Y:"));
    m_statusMessageLabel->setText(tr("Help"));
    // Notes added before the label existed were only collected. They now replace the help text;
    // without notes it stays.
    showStartupNotes();
}

void MainWindow::createOptionalToolBars()
{
    // One generic lambda serves all optional pages. It deduces the panel class from the type of
    // the member and picks at compile time the constructor that fits: with the process host, with
    // the images host or with neither. A setting other than 1 makes no page, and the member keeps
    // its null.
    auto addPage = [this](auto *&member, int setting, const QString &title) {
        using Panel = std::remove_reference_t<decltype(*member)>;
        if (setting != 1)
            return;
        // The page count is the next free index, so the pages stand in the order of the calls
        // below, without gaps for those switched off.
        const int index = m_cameraDock->count();
        if constexpr (std::is_same_v<Panel, ToolBarHardness> || std::is_same_v<Panel, ToolBarMultiFocus>
                      || std::is_same_v<Panel, ToolBarWShade>)
            member = new Panel(this, index, m_mainView, m_scene, m_processHost.get());
        else if constexpr (std::is_same_v<Panel, ToolbarImages>)
            member = new Panel(this, index, m_mainView, m_scene, m_imagesHost.get());
        else
            member = new Panel(this, index, m_mainView, m_scene);
        m_cameraDock->insertPage(index, member, title);
    };
    addPage(m_imagesBar, m_userSettings.BarLibImages, tr("LibImages"));
    // The folder list comes from the settings, where rebuildOptionalToolBars() has stored the
    // previous page's folders, so a rebuild does not lose them.
    if (m_imagesBar)
        m_imagesBar->addFolders(m_userSettings.dirList);
    addPage(m_wShadeBar, m_userSettings.BarWShed, tr("WShed"));
    addPage(m_multiFocusBar, m_userSettings.BarMultifocus, tr("MFocus"));
    addPage(m_hardnessBar, m_userSettings.BarHardness, tr("Hardness"));

    connectPluginsToOptionalPanels();

    if (m_imagesBar) {
        // These connections are made anew at every rebuild, for the new page objects; the old
        // pages took theirs with them.
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_imagesBar, &ToolbarImages::tabSelectionChanged);
        connect(this, &MainWindow::fileSaved, m_imagesBar, &ToolbarImages::_fileSaved);
    }
    if (m_multiFocusBar)
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_multiFocusBar, &ToolBarMultiFocus::tabSelectionChanged);
    // The shading and hardness pages' view shortcuts are the tools page's and the window's commands.
    const auto connectViewShortcuts = [this](auto *page) {
        // The tools page keeps these two slots to itself: reached by name.
        connect(page->toolButtonGRID, SIGNAL(pressed()), m_processBar, SLOT(opGrid()));
        connect(page->toolButtonEXCEL, SIGNAL(pressed()), m_processBar, SLOT(opExcel()));
        connect(page->toolButtonCROSSHAIR, &QToolButton::pressed, m_processBar, &ToolBarProcess::opCrossHair);
        connect(page->toolButtonALTERNATEVIEW, &QToolButton::pressed, this, &MainWindow::AlternateView);
        connect(page->toolButtonTOGGLESTATE, &QToolButton::pressed, this, &MainWindow::statusBarONOFF);
        connect(page->toolButtonFULLSCALE, &QToolButton::pressed, m_mainView, &GraphicsView::resetScale);
        connect(page->toolButtonFIT, &QToolButton::pressed, m_mainView, &GraphicsView::fitScale);
    };
    if (m_wShadeBar) {
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_wShadeBar, &ToolBarWShade::tabSelectionChanged);
        connectViewShortcuts(m_wShadeBar);
        // Right clicks open the tools page's slider pop-up.
        m_wShadeBar->setContextMenuTarget(m_processBar);
    }
    if (m_hardnessBar) {
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_hardnessBar, &ToolBarHardness::tabSelectionChanged);
        connectViewShortcuts(m_hardnessBar);
    }
    // Null is passed for the tools page on purpose. That page outlives a rebuild and is connected
    // once in connectSceneSignals(); naming it here too would add a second connection at every
    // rebuild, and its slots would run twice.
    connectSceneToDockPages(m_scene, nullptr, m_hardnessBar, m_wShadeBar);
}

void MainWindow::rebuildOptionalToolBars()
{
    // The camera page is taken out first because it is found by its place at the end. Its pointer
    // is kept, and the same page is put back last, behind the new optional pages.
    if (m_videoDockPage) {
        disconnect(m_cameraDock, SIGNAL(currentChanged(int)), m_videoDockPage, SLOT(tabSelectionChanged(int)));
        m_cameraDock->removePage(m_cameraDock->count() - 1);
    }
    // The tools page becomes current before any page is removed, so the current page is never one
    // of those about to be deleted.
    m_cameraDock->setCurrentIndex(0);
    // Disconnects a page, takes it out of the dock, deletes it and clears the member, in that
    // order: removing pages can change the current index, and that signal must not reach a page on
    // its way out. A null member is passed over.
    auto drop = [this](auto *&member) {
        if (!member)
            return;
        disconnect(m_cameraDock, &OxDockWidget::currentChanged, member, nullptr);
        const int index = m_cameraDock->indexOf(member);
        if (index >= 0)
            m_cameraDock->removePage(index);
        delete member;
        member = nullptr;
    };
    drop(m_wShadeBar);
    drop(m_multiFocusBar);
    drop(m_hardnessBar);
    if (m_imagesBar) {
        disconnect(this, &MainWindow::fileSaved, m_imagesBar, &ToolbarImages::_fileSaved);
        // Read while the page still exists, since the next step deletes it.
        m_userSettings.dirList = m_imagesBar->folders;
        drop(m_imagesBar);
    }
    createOptionalToolBars();
    m_cameraDock->adjustSize();
    m_toolBarDock->adjustSize();
    m_cameraDock->setMaximumWidth(qMax(m_processBar->width(), m_processBar->sizeHint().width()) + 15);
    if (m_videoDockPage) {
        m_cameraDock->insertPage(m_cameraDock->count(), m_videoDockPage, tr("Camera"));
        // Reconnected only after the page is back in the dock, so the index changes during the
        // rebuild do not reach it.
        connect(m_cameraDock, SIGNAL(currentChanged(int)), m_videoDockPage, SLOT(tabSelectionChanged(int)));
    }
}

void MainWindow::connectSignals()
{
    // value() gives null for an unknown key, and connect() then merely prints a warning at run
    // time. A key misspelt in the tables below therefore still compiles, but its menu entry does
    // nothing.
    auto act = [this](const char *key) { return m_shortcutActions.value(QString::fromLatin1(key)); };

    connect(m_exitAct, &QAction::triggered, this, &MainWindow::closeApp);
    connect(m_languageMenu, &QMenu::triggered, this, &MainWindow::languageSupport);
    // Pairs each action key with a slot without arguments, and one loop makes the connections. A
    // new command needs its action under the same key in m_shortcutActions and a line here; an
    // overloaded slot has to be picked with qOverload.
    const std::pair<const char *, void (MainWindow::*)()> windowCommands[] = {
        {"About", &MainWindow::about},
        {"Email", &MainWindow::emailToSupport},
        {"Functors", &MainWindow::FunctorsApp},
        {"Config", &MainWindow::ConfigApp},
        {"Shortcuts", &MainWindow::ShortcutsApp},
        {"ToolBars", &MainWindow::ToolbarsApp},
        {"Components", &MainWindow::ComponentsApp},
        {"ReadDoc", &MainWindow::opReadDoc},
        {"ImportDoc", qOverload<>(&MainWindow::importDoc)},
        {"SaveDoc", &MainWindow::opSaveDoc},
        {"SaveExImage", &MainWindow::saveImage_Ex},
        // Both stay disabled as the menus make them; the export is reached through the slots.
        {"GUIReadDXF", &MainWindow::guiDXFdialog},
        {"GUIReadDoc", &MainWindow::guiCVNdialog},
        {"GUIImportDoc", &MainWindow::guiCVNdialogImport},
        {"SaveDXF", &MainWindow::generateDxfEx},
        {"AsDXF", &MainWindow::generateDxf},
        {"SaveExPDF", &MainWindow::savePDF_Ex},
        {"PrintExDoc", &MainWindow::printDoc_Ex},
        {"SaveImage", qOverload<>(&MainWindow::opInstantSaveImage)},
        {"DialogCalibration", &MainWindow::dialogCalibration},
        {"TableView", &MainWindow::tableView},
        {"AlternateView", &MainWindow::AlternateView},
        {"MM-Fullscreen", &MainWindow::secondDisplay},
        {"V-Workshop", &MainWindow::virtualWorkshop},
    };
    for (const auto &[key, slot] : windowCommands)
        connect(act(key), &QAction::triggered, this, slot);
    for (QAction *recent : m_recentFileActions)
        connect(recent, &QAction::triggered, this, &MainWindow::openRecentDoc);
    // Queued, so the drop is over before a question or dialog comes up.
    connect(m_mainView, &GraphicsView::fileDropped, this, &MainWindow::readDoc, Qt::QueuedConnection);
    connect(m_toolBarShowAct, &QAction::triggered, this, &MainWindow::toolBarShowONOFF);
    connect(m_toolBarFloatAct, &QAction::triggered, this, &MainWindow::toolBarFloatONOFF);
    connect(m_toolBarDock, &QDockWidget::dockLocationChanged, this, &MainWindow::DockLocationChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, this, &MainWindow::tabSelectionChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, m_processBar, &ToolBarProcess::tabSelectionChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, m_calibBar, &ToolBarCalib::tabSelectionChanged);
    connect(m_alignNotesMenu, &QMenu::triggered, this, &MainWindow::doAnnotationMenu);
    connect(m_helpMenu, &QMenu::triggered, this, &MainWindow::helpPdfMenuApp);
    connect(m_calibrationMenu, &QMenu::triggered, this, &MainWindow::calibrationAction);
    tableview *table = resultsWindow();
    // There may be no results window; the export actions then stay without a receiver.
    if (table) {
        connect(act("CSV"), &QAction::triggered, table, &tableview::Save);
        connect(act("XLS"), &QAction::triggered, table, &tableview::onSaveXLS);
    }
    connect(m_videoCommandMenu, &QMenu::triggered, this, &MainWindow::videoCommanAction);
    connect(m_videoDeviceMenu, &QMenu::triggered, this, &MainWindow::videoAction);
    wireCameraPlugins();
    connectSceneSignals();
    connect(m_mainView, &GraphicsView::scaleChanged, this, &MainWindow::ScaleFactorChanged);
    connect(m_mainView, &GraphicsView::scaleChanged, m_scene, &MesureScene::ScaleChanged);
    connect(act("FullScale"), &QAction::triggered, m_mainView, &GraphicsView::resetScale);
    connect(act("FitScale"), &QAction::triggered, m_mainView, &GraphicsView::fitScale);
    connect(act("ZoomPlus"), &QAction::triggered, m_mainView, &GraphicsView::zoomPlus);
    connect(act("ZoomMinus"), &QAction::triggered, m_mainView, &GraphicsView::zoomMinus);
    // The same kind of table for commands the scene carries out itself, without a detour through
    // the window.
    const std::pair<const char *, void (MesureScene::*)()> sceneCommands[] = {
        {"ClearTools", &MesureScene::SceneClearObjects},
        {"ClearConstructors", &MesureScene::SceneClearLasso},
        {"ClearNotes", &MesureScene::SceneClearAnnotation},
        {"SelectAll", &MesureScene::SceneSelect},
        {"SelectTools", &MesureScene::SceneSelectObjects},
        {"SelectPoints", &MesureScene::SceneSelectPoints},
        {"SelectGenPoints", &MesureScene::SceneSelectGeneratedPoints},
        {"SelectNotes", &MesureScene::SceneSelectAnnotation},
        {"SelectMesures", &MesureScene::SceneSelectMesures},
        {"TextHS", &MesureScene::SetObjectTextStatus},
        {"CreateNotes", &MesureScene::SetAutoTextCommand},
        {"Duplicate", &MesureScene::cloneSelection},
        {"Undelete", &MesureScene::undeletePrevSelection},
        {"Template", &MesureScene::CreateFlattenObject},
        {"TemplateArea", &MesureScene::CreateTemplateObject},
    };
    for (const auto &[key, slot] : sceneCommands)
        connect(act(key), &QAction::triggered, m_scene, slot);
    connect(act("ResetSelection"), &QAction::triggered, m_processBar, qOverload<>(&ToolBarProcess::setSelect));
    if (table)
        connect(table, &tableview::setDeleteCommand, m_scene, &MesureScene::SetDeleteCommand);
}

// ---- dock, status bar and camera page -------------------------------------------------------------

void MainWindow::createDockToolBars(QWidget *page)
{
    // Counted before the removal, as the camera page is expected in the last place.
    const int n = m_cameraDock->count();
    if (m_videoDockPage) {
        disconnect(m_cameraDock, SIGNAL(currentChanged(int)), m_videoDockPage, SLOT(tabSelectionChanged(int)));
        // removePage() takes the page out of the dock without deleting it:
        // rebuildOptionalToolBars() inserts the same page again afterwards. Who deletes it is not
        // settled here.
        m_cameraDock->removePage(n - 1);
        m_videoDockPage = nullptr;
    }
    m_videoDockPage = page;
    // A null page just removes the present one, which is how a camera's page is taken away without
    // a successor.
    if (page) {
        m_cameraDock->insertPage(n + 1, page, tr("Camera"));
        // The page arrives as a plain QWidget, so its slot can be reached only by name. A page
        // without a tabSelectionChanged(int) slot causes a warning at run time.
        connect(m_cameraDock, SIGNAL(currentChanged(int)), page, SLOT(tabSelectionChanged(int)));
    }
}

void MainWindow::createToolBars(QToolBar *bar)
{
    if (m_videoToolBar) {
        // The area has to be read while the bar is still in the window; afterwards its place is no
        // longer known. The next bar is put on the same side, and CleanUP() reads it once more
        // before saving.
        m_userSettings.videoBarArea = int(toolBarArea(m_videoToolBar));
        removeToolBar(m_videoToolBar);
    }
    m_videoToolBar = bar;
    if (!bar)
        return;
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setFloatable(false);
    bar->setMovable(true);
    // Every stored value except the bottom area means the top, so an unset one still gives an
    // allowed place.
    const Qt::ToolBarArea area =
        m_userSettings.videoBarArea == Qt::BottomToolBarArea ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    addToolBar(area, bar);
    // A bar that removeToolBar() took out earlier is hidden, and adding it again does not show it.
    bar->show();
}

void MainWindow::applyScrollBars()
{
    if (m_mainView)
        m_mainView->setScrollBars();
    if (m_alternateViewWindow)
        m_alternateViewWindow->setScrollBars();
}

void MainWindow::statusBarONOFF()
{
    m_userSettings.useStatusBar = m_userSettings.useStatusBar ? 0 : 1;
    // The scroll bars follow the status bar: both flags have the same value after each call, and
    // both views are told.
    m_userSettings.useScrollBar = m_userSettings.useStatusBar;
    applyScrollBars();
    statusBar()->setVisible(m_userSettings.useStatusBar != 0);
}

void MainWindow::toolBarShowONOFF()
{
    m_toolBarDock->setVisible(!m_toolBarDock->isVisible());
}

void MainWindow::toolBarFloatONOFF()
{
    m_toolBarDock->setFloating(!m_toolBarDock->isFloating());
}

void MainWindow::DockLocationChanged(Qt::DockWidgetArea area)
{
    // Kept in the settings, from which createToolBarDock() puts the dock back on the same side at
    // the next start.
    m_userSettings.dockArea = int(area);
    m_statusMessageLabel->setText(QStringLiteral("Area:") + QString::number(int(area)));
}

void MainWindow::tabSelectionChanged(int)
{
    UpdateUI();
}

void MainWindow::ScaleFactorChanged(qreal scale)
{
    m_viewScale = scale;
    m_scaleLabel->setText(tr("Scale x%1").arg(scale, 0, 'f', 3));
}

void MainWindow::zoom()
{
    if (m_mainView)
        m_mainView->zoom(1.0);
}

// ---- small window slots --------------------------------------------------------------------------

void MainWindow::processingStreamImage(void *sender, QImage *image)
{
    // The sender serves only as a sign that the call is genuine; without it or without an image
    // the underlay stays unchanged.
    if (sender && image)
        m_scene->updateUnderlayImage(image, QPointF(0, 0));
}

void MainWindow::tableView()
{
    tableview *table = resultsWindow();
    if (!table)
        return;
    // The command works as a switch: a visible table is hidden, a hidden one shown.
    if (table->isVisible()) {
        table->hide();
        return;
    }
    table->setFocusPolicy(Qt::NoFocus);
    table->show();
}

void MainWindow::AlternateView()
{
    if (m_alternateViewWindow) {
        if (m_alternateViewWindow->isVisible()) {
            m_alternateViewWindow->hide();
        } else {
            // The second display and the alternate view exclude each other. secondDisplay() is a
            // switch, and with a window open it deletes that window; in turn, opening the second
            // display hides the alternate view.
            if (m_secondWindow)
                secondDisplay();
            m_alternateViewWindow->show();
        }
        m_scene->setSecondViewShown(m_alternateViewWindow->isVisible());
        return;
    }
    // Reached only while there is no alternate view yet. One made here is not connected to the
    // tools page, unlike the one connectSceneSignals() finds.
    m_alternateViewWindow = new alternateView(this, m_mainView, m_scene);
    m_alternateViewWindow->show();
    m_scene->setSecondViewShown(true);
}

void MainWindow::dialogCalibration()
{
    // The calibration page has the fixed index 1 from createToolBarDock().
    m_cameraDock->setCurrentIndex(1);
}

QSize MainWindow::sizeHint() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QMainWindow::sizeHint();
    const QSize full = screen->geometry().size();
    // The hint may be asked for before the pages exist, so a missing tools page counts as no
    // width.
    const int barWidth = m_processBar ? m_processBar->sizeHint().width() : 0;
    // The wish is larger than the screen on purpose and is then cut to the available area. On a
    // screen of 1920 x 1080 it is at least 2304 x 1296, so the hint fills what the desktop leaves
    // free.
    const QSize wanted(int(std::floor(1.2 * full.width() + 0.5)) + barWidth, int(std::floor(1.2 * full.height() + 0.5)));
    return wanted.boundedTo(screen->availableGeometry().size());
}

// The recorder, speech and emergency hooks have nothing to do in this window.
void MainWindow::CsvStarted() {}
void MainWindow::stopText2Speech() {}
void MainWindow::changedText2Speech(QLocale) {}
void MainWindow::emergencyViewAndScene() {}
void MainWindow::videoDeviceToolBarSupport(QAction *) {}
void MainWindow::text2speechDialog() {}

// ---- title, current file --------------------------------------------------------------------------

void MainWindow::adjustWindowTitle()
{
    const QString a = QStringLiteral("Optrix ") + m_modeText;
    QString b = QStringLiteral(" ");
    if (!m_currentFilePath.isEmpty())
        b += QFileInfo(m_currentFilePath).fileName();
    if (globalCalibration)
        b += QLatin1Char(' ') + globalCalibration->operationName;
    // Qt shows an asterisk for [*] while the window is marked as modified and nothing otherwise.
    // The three texts are inserted in a single arg() call, so a "%2" in a file name is not taken
    // for a placeholder.
    setWindowTitle(tr("%1[*] - %2[*] - %3[*]").arg(a, b, m_powerStatusText));
}

QString MainWindow::getCurrentFileName()
{
    m_currentFileName = m_currentFilePath.isEmpty() ? tr("untitled") : fileNameOfPath(m_currentFilePath);
    return m_currentFileName;
}

tableview *MainWindow::resultsWindow() const
{
    // Null without a scene as well, which is the state after the destructor has deleted it;
    // callers have to test the result.
    return m_scene ? m_scene->resultsWindow() : nullptr;
}

CsvReader *MainWindow::csvEditor() const
{
    return m_csvEditor;
}

void MainWindow::openCsvEditor(const QString &path, QChar delimiter)
{
    // Path and delimiter are used only when a new editor is made. While one is open, the call just
    // brings it to the front with the file it has.
    if (!m_csvEditor) {
        m_csvEditor = new CsvReader(resultsWindow(), path, delimiter);
        connect(m_csvEditor, &CsvReader::csvStarted, this, &MainWindow::CsvStarted);
        connect(m_csvEditor, &CsvReader::csvStopped, this, &MainWindow::CsvStopped);
    }
    m_csvEditor->show();
    m_csvEditor->raise();
}

recorderClass *MainWindow::recorderWindow() const
{
    return m_recorderWindow;
}

void MainWindow::startRecorder()
{
    // The table, the alternate view and the window itself leave the screen while the recorder
    // works. stopRecorder() brings back the window but not the other two.
    if (tableview *table = resultsWindow(); table && table->isVisible())
        table->hide();
    if (m_alternateViewWindow && m_alternateViewWindow->isVisible())
        m_alternateViewWindow->hide();
    hide();
}

void MainWindow::stopRecorder()
{
    show();
    if (!m_recorderWindow)
        return;
    disconnect(m_recorderWindow, &recorderClass::recorderStarted, this, &MainWindow::startRecorder);
    disconnect(m_recorderWindow, &recorderClass::recorderStopped, this, &MainWindow::stopRecorder);
    // The recorder's own signal is still being delivered: it goes at the next turn of the loop.
    m_recorderWindow->deleteLater();
    // Cleared at once, so CleanUP() does not delete a recorder that is already due for deletion.
    m_recorderWindow = nullptr;
}

void MainWindow::CsvStopped()
{
    if (!m_csvEditor)
        return;
    disconnect(m_csvEditor, nullptr, this, nullptr);
    // The editor's own Quit slot emitted the signal and is still running.
    m_csvEditor->deleteLater();
    // Cleared at once, so the next openCsvEditor() makes a new editor instead of showing one that
    // is about to go.
    m_csvEditor = nullptr;
}

// ---- closing --------------------------------------------------------------------------------------

bool MainWindow::askSaveChanges()
{
    // True means that closing may go on. There is nothing to ask without a scene, without changes
    // or when the scene holds no items.
    if (!m_scene || !m_modified || !m_scene->hasItems())
        return true;
    const auto answer = askOperator({QMessageBox::Warning, tr("Warning"),
                                     tr("This document has been modified.\nDo you want to save your changes?"),
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                     QMessageBox::NoButton});
    if (answer == QMessageBox::Save) {
        opSaveDoc();
        // A save that did not happen keeps the window open.
        return !m_modified;
    }
    // Cancel, like dismissing the question, gives false and keeps the window open.
    return answer == QMessageBox::Discard;
}

void MainWindow::closeApp()
{
    if (!m_cleanedUp && !askSaveChanges())
        return;
    CleanUP();
    m_cleanedUp = true;
    // This sends closeEvent() to the window. The flag set above makes it accept at once, without
    // asking or cleaning up a second time.
    QApplication::closeAllWindows();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_cleanedUp) {
        event->accept();
        return;
    }
    // Closing from outside, by the window system for instance, comes here without closeApp() and
    // needs the same question and clean-up.
    if (!askSaveChanges()) {
        event->ignore();
        return;
    }
    CleanUP();
    m_cleanedUp = true;
    event->accept();
}

void MainWindow::CleanUP()
{
    if (m_cleanedUp)
        return;
    // A load still queued from the first paint must find the plug-ins' time over.
    m_cameraPluginsLoaded = true;
    // Read before the settings are saved, because the bar's place at closing is part of them, and
    // while the bar is still in the window.
    if (m_videoToolBar)
        m_userSettings.videoBarArea = int(toolBarArea(m_videoToolBar));
    // A failed save is reported only when it names the files concerned. The text goes to stderr in
    // any case, and to a dialog only when the window is visible and not being destroyed.
    if (!m_config->saveUserSettings(m_userSettings.userName) && !m_config->unsavedFiles().isEmpty()) {
        QStringList names;
        for (const QString &path : m_config->unsavedFiles())
            names << QDir::toNativeSeparators(path);
        const QString text = tr("The settings could not be saved in %1").arg(names.join(QStringLiteral(", ")));
        std::fprintf(stderr, "%s\n", qPrintable(text));
        if (!m_tearingDown && isVisible())
            askOperator({QMessageBox::Warning, tr("Settings"), text, QMessageBox::Ok, QMessageBox::NoButton});
    }
    processingtoXML(m_userSettings.userName);
    if (m_systemNotifier) {
        // Disconnected before its keep-awake request is released and it is deleted, so no notice
        // of the system arrives during the clean-up.
        disconnect(m_systemNotifier.get(), nullptr, this, nullptr);
        m_systemNotifier->releaseKeepAwake();
        m_systemNotifier.reset();
    }
    // The image server goes first: no client is answered from a window being taken apart.
    delete m_streamServer;
    m_streamServer = nullptr;
    delete m_csvEditor;
    delete m_recorderWindow;
    // The preview works on the printer: it goes first.
    delete m_printPreviewDialog;
    m_printPreviewDialog = nullptr;
    delete m_printer;
    m_printer = nullptr;
    delete m_secondWindow;
    m_secondWindow = nullptr;
    // Nothing of the window is reached while the plug-ins shut down: their reports would arrive
    // at a window being taken apart.
    disconnectPlugins();
    closeVideoToolBar();
    // The camera and its page belong to a plug-in, so the window lets go of both pointers before
    // the loader is destroyed.
    m_activeVideo = nullptr;
    m_videoDockPage = nullptr;
    VideoPluginLoader::destroy();
    // The plug-ins' translators are taken out of the application only after the plug-ins are gone,
    // so texts used during their shutdown can still be translated.
    for (QTranslator *translator : m_config->pluginTranslators())
        QCoreApplication::removeTranslator(translator);
    // The calibration goes last. The plug-ins were given its address in applyCameraSettings(), and
    // code run earlier in this function may still read it.
    deleteGlobalCalibration();
}

// ---- second display and commands of later parts ---------------------------------------------------

void MainWindow::secondDisplay()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With one screen the number points past the last one, which gives the primary screen.
    if (screens.size() == 1)
        m_userSettings.SecondDisplay = 2;
    // A second call closes the display, so the command works as a switch, and AlternateView()
    // relies on that.
    if (m_secondWindow) {
        delete m_secondWindow;
        m_secondWindow = nullptr;
        return;
    }
    if (m_alternateViewWindow && m_alternateViewWindow->isVisible())
        m_alternateViewWindow->hide();
    const int number = m_userSettings.SecondDisplay;
    // The number counts from 0 in Qt's list of screens. With two screens, 1 is the second one,
    // while 2 or a negative number falls back to the primary.
    QScreen *screen = number >= 0 && number < screens.size() ? screens.at(number) : QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect();
    m_secondWindow = new SecondWindow(this);
    // Moved onto the chosen screen first, so that showFullScreen() fills that screen and not the
    // one the main window is on.
    m_secondWindow->move(geometry.topLeft());
    m_secondWindow->resize(geometry.size());
    m_secondWindow->showFullScreen();
}

void MainWindow::streamHTTP(int kind)
{
    // The server is started at the first publication and then kept for the following ones. A
    // failed start deletes it again, which is what makes the next call try afresh.
    if (!m_streamServer) {
        m_streamServer = new StreamServer(this);
        if (!m_streamServer->IStreamServer(4, streamPort)) {
            // Said once per attempt; the next publication tries again.
            showStatus(tr("HTTP server: port %1 unavailable").arg(streamPort));
            delete m_streamServer;
            m_streamServer = nullptr;
            return;
        }
    }
    if (!m_streamServer->isListening())
        return;
    // Kind 4 publishes the underlay alone and kind 5 the flattened picture of the scene. Any other
    // kind leaves the image null, and a null pixmap is handed over.
    QImage image;
    if (kind == 4)
        image = m_scene->getUnderlayImage();
    else if (kind == 5)
        image = m_scene->getFlattenQImage();
    m_streamServer->SetPixmap(QPixmap::fromImage(image), QStringLiteral("jpg"));
}

void MainWindow::about()
{
    // Loading may still be waiting for the first paint; without this call the dialog would lack
    // the versions of the plug-ins.
    ensureCameraPlugins();
    AboutDlg dialog(this);
    QList<QStringList> videoLists;
    VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    // The loop ends at once without a loader and goes no further than the number of columns the
    // dialog offers. A null plug-in is skipped.
    for (int k = 0; loader && k < qMin(loader->count(), AboutDlg::maxVideoColumns); ++k)
        if (VideoInterface *plugin = loader->pluginAt(k))
            videoLists << plugin->videoInterfaceVersion();
    dialog.setVideoVersionLists(videoLists);
    dialog.setupAbout();
    dialog.exec();
}

// ---- the scene's reports ----------------------------------------------------------------------------

void MainWindow::showStatus(const QString &text)
{
    // Reports can arrive before createToolBarDock() has made the label, and they are then dropped;
    // text that must survive goes through addStartupNote().
    if (!m_statusMessageLabel)
        return;
    m_statusMessageLabel->setText(text);
    // The tool tip may still hold the start-up notes, which would not belong to the new text.
    m_statusMessageLabel->setToolTip(QString());
}

void MainWindow::showStartupNotes()
{
    if (m_startupNotes.isEmpty() || !m_statusMessageLabel)
        return;
    // The newest note comes first because a long line is cut at its end. The tool tip keeps the
    // order of arrival. It is set after showStatus(), which clears it.
    const QStringList newestFirst(m_startupNotes.crbegin(), m_startupNotes.crend());
    showStatus(newestFirst.join(QStringLiteral("; ")));
    m_statusMessageLabel->setToolTip(m_startupNotes.join(QLatin1Char('\n')));
}

void MainWindow::addStartupNote(const QString &note)
{
    // Written to stderr at once, so the note is not lost if the start ends before there is a
    // window. The list keeps it until the label can show it.
    std::fprintf(stderr, "%s\n", qPrintable(note));
    m_startupNotes << note;
    showStartupNotes();
}

void MainWindow::applyCameraSettings()
{
    // Does nothing without an active camera, which is the normal state before a device is chosen
    // and after CleanUP().
    if (m_activeVideo && globalCalibration)
        m_activeVideo->applyCameraSettings(globalCalibration, false);
}

void MainWindow::connectSceneSignals()
{
    MesureScene *scene = m_scene;
    connect(scene, &MesureScene::statusMessage, this, &MainWindow::showStatus);
    connect(scene, &MesureScene::modified, this, [this] { m_modified = true; });
    // The counterpart of the call in createOptionalToolBars(): the tools page is connected here
    // once, the hardness and shading pages there at each rebuild.
    connectSceneToDockPages(scene, m_processBar, nullptr, nullptr);
    // The active camera is looked up when a command arrives, not when the connection is made, so
    // changing the camera needs no new connection, and without one the command is ignored.
    connect(scene, &MesureScene::cameraCommand, this, [this](const QString &command) {
        if (m_activeVideo)
            m_activeVideo->runCommand(command);
    });
    connect(scene, &MesureScene::secondDisplayRequested, this, &MainWindow::secondDisplay);
    connect(scene, &MesureScene::saveDocumentRequested, this, &MainWindow::opSaveDoc);
    connect(scene, &MesureScene::saveImageRequested, this, qOverload<>(&MainWindow::opInstantSaveImage));
    connect(scene, &MesureScene::cameraSettingsRequested, this, &MainWindow::applyCameraSettings);
    connect(m_mainView, &GraphicsView::mousePositionShown, m_positionLabel, &QLabel::setText);
    if (m_alternateViewWindow)
        connect(m_alternateViewWindow, &alternateView::selectToolRequested, m_processBar,
                qOverload<>(&ToolBarProcess::setSelect));
}

// The hosts stay owned by the window; the pointers handed out here are valid only as long as it
// exists.
SceneHost *MainWindow::sceneHost() const { return m_sceneHost.get(); }
TableHost *MainWindow::tableHost() const { return m_tableHost.get(); }
SettingsContext *MainWindow::settingsContext() const { return m_settingsContext.get(); }
ProcessHost *MainWindow::processHost() const { return m_processHost.get(); }
