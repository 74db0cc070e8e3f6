#include "mainwindow.h"
#include "mainwindowhosts.h"

#include "fileutils.h"
#include "logindialog.h"
#include "oxdockwidget.h"
#include "secondwindow.h"
#include "scenewiring.h"
#include "startup.h"

#include "calibration.h"
#include "commonparams.h"
#include "config/configfiles.h"
#include "config/loginpasswords.h"
#include "abstractbaseitem.h"
#include "videointerface.h"
#include "views/alternateview.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "views/graphicsview.h"
#include "scene/mesurescene.h"
#include "results/tableview.h"
#include "hovereventitem.h"
#include "itemfactory.h"
#include "programfolders.h"
#include "systeminfo.h"
#include "userfolders.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarimages.h"
#include "dockpages/toolbarmultifocus.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/toolbarwshade.h"
#include "video/videopluginloader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>
#include <QTranslator>

#include <cstdio>

MainWindow *theMainWindow = nullptr;

static MainWindow::LoginScript &loginScript()
{
    static MainWindow::LoginScript script;
    return script;
}

void MainWindow::setLoginScript(LoginScript script)
{
    loginScript() = std::move(script);
}

QPageSize::PageSizeId MainWindow::defaultPageSize(QLocale::Territory territory)
{
    switch (territory) {
    case QLocale::AnyTerritory:
    case QLocale::Canada:
    case QLocale::UnitedStates:
    case QLocale::UnitedStatesOutlyingIslands:
        return QPageSize::Letter;
    default:
        return QPageSize::A4;
    }
}

MainWindow::MainWindow(const QString &language, const QString &user, QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_settingsContext(std::make_unique<MainWindowSettingsContext>(*this, language))
    , m_sceneHost(std::make_unique<MainWindowSceneHost>(*this))
    , m_tableHost(std::make_unique<MainWindowTableHost>(*this))
    , m_config(new UserConfig(m_settingsContext.get(), language, this))
    , m_userSettings(m_config->userSettings)
{
    initShellResources();
    m_currentFileName = tr("untitled");
    theMainWindow = this;

    m_cameraDock = new OxDockWidget(this);

    m_userSettings.passwordList.clear();
    m_userSettings.userName = UserFolders::userName();
    m_userSettings.langExt = language;

    setCurrentFile(QString());
    m_config->functorMap.clear();

    const QString address = SystemInfo::localIPv4();
    m_serverAddressText = address + QStringLiteral(":8080");

    m_config->shortcutGroups.clear();
    m_config->defaultShortcuts();

    createGlobalCalibration();
    globalCalibration->operatorName = m_userSettings.userName;

    runLogin();
    m_userSettings.passwordList.clear();

    auto *splash = new QSplashScreen(QPixmap());
    splash->setPixmap(QPixmap(QStringLiteral(":/logoBX.png")));
    splash->show();

    m_config->loadPluginTranslators(language, user.isEmpty() ? QString() : m_userSettings.userName);

    createWorkingFolders();

    InitToolsNames();
    const bool settingsLoaded = m_config->loadUserSettings(m_userSettings.userName);
    // Published from what was loaded, or from the defaults a failed load leaves.
    publishCommonParams();

    HoverEventItemSetup({double(m_userSettings.DefMarkerSize)},
                        {m_userSettings.DefColor, m_userSettings.DefLockColor, m_userSettings.DefUnlockColor});
    applyStyle();
    m_userSettings.precisionNumber = Calibration::boundedPrecision(m_userSettings.precisionNumber);
    globalCalibration->precisionNumber = m_userSettings.precisionNumber;

    m_printer = new QPrinter(QPrinter::HighResolution);
    m_printer->setPageOrientation(QPageLayout::Portrait);
    m_printer->setPageSize(QPageSize(defaultPageSize(QLocale::system().territory())));

    createViewAndScene();
    createActions();
    createMenus();
    createToolBarDock();
    connectSignals();
    m_config->applyShortcuts();

    if (tableview *table = resultsTable()) {
        table->setCSVchar(m_userSettings.CSVchar);
        table->setReportModel(m_userSettings.reportModel);
    }
    QColor crossHair = m_userSettings.CrossHairColor;
    m_scene->SetCrossHair(m_userSettings.CrossHair != 0, crossHair);

    m_modeText = m_applicationMode == 3 ? tr(" Administrator Mode ") : tr(" User Mode ");

    restoreLineStyle();

    const int width = qMax(1, int(globalCalibration->cameraState.imageWidth));
    const int height = qMax(1, int(globalCalibration->cameraState.imageHeight));
    QImage white(width, height, QImage::Format_RGB32);
    white.fill(QColor(255, 255, 255));
    m_scene->setUnderlayImage(&white, QPointF(0, 0));
    m_scene->SetGridUpdateSize(m_userSettings.GridX, m_userSettings.GridY, 1.0);
    m_mainView->resetScale();
    if (m_alternateViewWindow)
        m_alternateViewWindow->resetScale();

    // The shared default calibration is written only when missing: it may hold a real calibration.
    if (!settingsLoaded && !globalCalibration->operationName.contains(QLatin1Char('/'))) {
        QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/')
            + globalCalibration->operationName + QStringLiteral(".cal");
        if (!QFileInfo::exists(path))
            globalCalibration->saveCalibration(path);
    }

    if (!m_userSettings.CALIB.isEmpty() && m_userSettings.CALIB != globalCalibration->operationName) {
        QAction action(m_userSettings.CALIB + QStringLiteral(".cal"), nullptr);
        calibrationAction(&action);
    }
    if (!m_userSettings.VIDEO.isEmpty()) {
        m_statusMessageLabel->setText(QStringLiteral("AutoInstall : ") + m_userSettings.VIDEO);
        QAction action(m_userSettings.VIDEO, nullptr);
        videoAction(&action);
    }

    Qt::WindowFlags windowFlagsNow = windowFlags();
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
    m_cameraDock->setMaximumWidth(qMax(m_processBar->width(), m_processBar->sizeHint().width()) + 15);
    splash->finish(nullptr);
    delete splash;

    m_snapCounter = int(snapshotFileList(m_snapshotFolder).size());
    m_instantSnapshotCounter = int(snapshotFileList(m_userSettings.imagePath).size());
}

MainWindow::~MainWindow()
{
    CleanUP();
    m_cleanedUp = true;
    // The scene goes first, while the window its signals reach is still whole; its results table
    // goes with it.
    if (m_scene) {
        disconnect(m_scene, nullptr, this, nullptr);
        delete m_scene;
        m_scene = nullptr;
    }
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

// ---- login ----------------------------------------------------------------------------------------

QStringList MainWindow::loginIdentifiers() const
{
    const QString systemUser = UserFolders::userName();
    const QString computer = SystemInfo::computerName();
    const QString administrator = tr("Administrator");
    const QString plainUser = tr("User");
    QStringList ids{systemUser};
    if (computer != systemUser)
        ids << computer;
    const QStringList known = userNameList(ProgramFolders::path(QStringLiteral("Settings")));
    for (const QString &name : known)
        if (name != systemUser && name != computer && name != administrator && name != plainUser)
            ids << name;
    ids << administrator << plainUser << QStringLiteral("...");
    return ids;
}

void MainWindow::runLogin()
{
    m_loginDialog = new LoginDialog(this);
    connect(m_loginDialog, &LoginDialog::acceptLogin, this, &MainWindow::slotAcceptUserLogin);
    connect(m_loginDialog, &LoginDialog::acceptPW, this, &MainWindow::slotacceptPW);
    m_loginDialog->setIdentifiers(loginIdentifiers());
    const QString presetUser = qEnvironmentVariable("OPTRIX_LOGIN_USER");
    if (loginScript()) {
        loginScript()(m_loginDialog);
    } else if (!presetUser.isEmpty()) {
        m_unattended = true;
        m_loginDialog->identifierBox->setEditText(presetUser);
        m_loginDialog->slotAcceptLogin();
    } else {
        m_loginDialog->exec();
    }
}

void MainWindow::slotAcceptUserLogin(QString &identifier, QString &password, int &, bool &)
{
    if (!ConfigFiles::userNameProblem(identifier).isEmpty())
        return;
    m_userSettings.userName = identifier;
    if (globalCalibration)
        globalCalibration->operatorName = identifier;
    m_applicationMode = 2;
    const QStringList &entries = m_userSettings.passwordList;
    if (!entries.isEmpty() && LoginPasswords::matches(password.toLower(), entries.first()))
        m_applicationMode = 3;
}

void MainWindow::slotacceptPW(QStringList &hashes)
{
    m_config->slotacceptPW(hashes);
}

// ---- construction steps ---------------------------------------------------------------------------

void MainWindow::createWorkingFolders()
{
    QDir dir;
    if (!QFileInfo::exists(m_userSettings.docPath))
        dir.mkpath(m_userSettings.docPath);
    if (!QFileInfo::exists(m_userSettings.imagePath))
        dir.mkpath(m_userSettings.imagePath);
    m_snapshotFolder = m_userSettings.imagePath + QStringLiteral("/snap_")
        + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    dir.mkpath(m_snapshotFolder);
    for (const char *name : {"Calibrations", "Cameras", "Settings"})
        ProgramFolders::folder(QString::fromLatin1(name));

    auto makeAndTell = [&](const QString &path, const QString &title) {
        if (QFileInfo::exists(path))
            return;
        dir.mkpath(path);
        const QString text = tr("Folder created as empty");
        // An unattended start must not wait for anyone: the note goes to standard error and,
        // once it exists, to the status bar.
        if (m_unattended) {
            const QString note = title + QStringLiteral(": ") + text;
            std::fprintf(stderr, "%s\n", qPrintable(note));
            m_startupNotes << note;
            return;
        }
        askOperator({QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton});
    };
    makeAndTell(ProgramFolders::path(QStringLiteral("Smileys")), tr("Smiley"));
    makeAndTell(m_userSettings.helpPath, tr("Documentation"));
    makeAndTell(ProgramFolders::path(QStringLiteral("Translations")), tr("Translations"));
}

void MainWindow::publishCommonParams()
{
    auto publish = [](const char *key, const QVariant &value) { setCommonParams(QString::fromLatin1(key), value); };
    publish(CommonParamsKey::AppMode, m_applicationMode);
    publish(CommonParamsKey::UserName, m_userSettings.userName);
    publish(CommonParamsKey::SmileyPath, m_userSettings.smileysPath);
    publish(CommonParamsKey::ImagePath, m_userSettings.imagePath);
    publish(CommonParamsKey::DocPath, m_userSettings.docPath);
    publish(CommonParamsKey::MinArea, double(m_userSettings.mMinAreaObjects));
    publish(CommonParamsKey::MaxObjets, double(m_userSettings.MaxObjects));
    publish(CommonParamsKey::LassoOpacity, 0.3);
    publish(CommonParamsKey::MinFormLimit, m_userSettings.MinFormLimit);
    publish(CommonParamsKey::MaxFormLimit, m_userSettings.MaxFormLimit);
}

void MainWindow::applyStyle()
{
    if (QStyle *style = QStyleFactory::create(widgetStyleName()))
        QApplication::setStyle(style);
    qApp->setStyleSheet(windowStyleSheet(m_userSettings.style, styleSheetPath()));
}

void MainWindow::restoreLineStyle()
{
    auto firstNumber = [](const QString &name) {
        const QString text = ConfigFiles::readText(ConfigFiles::settingsFile(name));
        if (text.isNull())
            return 1;
        return text.section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    const int width = firstNumber(QStringLiteral("trait.txt"));
    const int dash = firstNumber(QStringLiteral("dash.txt"));
    // The pickers offer widths 1, 2, 3, 5, 8 and styles 1 to 5; other values change nothing.
    if (QList<int>{1, 2, 3, 5, 8}.contains(width))
        m_scene->SetLineWidth(width);
    if (dash >= 1 && dash <= 5)
        m_scene->SetDashStyle(dash);
}

void MainWindow::createViewAndScene()
{
    setMouseTracking(true);
    m_mainView = new GraphicsView(this);
    m_scene = new MesureScene(m_sceneHost.get(), this);
    MesureScene::setMainScene(m_scene);
    m_scene->setTableHost(m_tableHost.get());
    m_scene->setSceneRect(0, 0, globalCalibration->cameraState.imageWidth, globalCalibration->cameraState.imageHeight);
    m_scene->setBackgroundBrush(QBrush(m_userSettings.SceneBkColor));
    m_scene->SetGridUpdateSize(m_userSettings.GridX, m_userSettings.GridY, 1.0);
    m_mainView->setStyleSheet(QStringLiteral("background: transparent"));
    m_mainView->setScene(m_scene);
    setCentralWidget(m_mainView);
    m_alternateViewWindow = new alternateView(this, m_mainView, m_scene);
    m_alternateViewWindow->hide();
}

void MainWindow::createActions()
{
    auto make = [this](const QString &text, const QString &tip, const QString &key) {
        auto *action = new QAction(text, this);
        action->setStatusTip(tip);
        m_shortcutActions.insert(key, action);
        return action;
    };
    m_exitAct = make(tr("Exit"), tr("Exit the application"), QStringLiteral("Exit"));
    m_toolBarShowAct = make(tr("ToolBar Show/Hide"), tr("ToolBar Show/Hide"), QStringLiteral("ToolBarSH"));
    m_toolBarFloatAct = make(tr("ToolBar Float/Fixed"), tr("ToolBar Float/Fixed"), QStringLiteral("ToolBarFloat"));
    make(tr("Export CSV"), tr("Export CSV"), QStringLiteral("CSV"));
    make(tr("Export XLS"), tr("Export XLS"), QStringLiteral("XLS"));
    make(tr("MM-Fullscreen"), tr("2nd Monitor Fullscreen"), QStringLiteral("MM-Fullscreen"));
}

void MainWindow::createMenus()
{
    // Only the entries whose commands exist are offered.
    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_fileMenu->addAction(m_shortcutActions.value(QStringLiteral("CSV")));
    m_fileMenu->addAction(m_shortcutActions.value(QStringLiteral("XLS")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_shortcutActions.value(QStringLiteral("MM-Fullscreen")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAct);
    m_displayMenu = menuBar()->addMenu(tr("Display"));
    m_displayMenu->addAction(m_toolBarShowAct);
    m_displayMenu->addAction(m_toolBarFloatAct);
}

void MainWindow::createToolBarDock()
{
    // The processing tool bar has no controls yet; its page keeps the dock's width.
    m_processBar = new ToolBarProcess(this);
    m_processBar->setMinimumWidth(235);
    m_calibBar = new ToolBarCalib(this, 1, m_mainView, m_scene);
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
    m_statusMessageLabel->setText(m_startupNotes.isEmpty() ? tr("Help") : m_startupNotes.join(QStringLiteral("; ")));
}

void MainWindow::createOptionalToolBars()
{
    auto addPage = [this](auto *&member, int setting, const QString &title) {
        using Panel = std::remove_reference_t<decltype(*member)>;
        if (setting != 1)
            return;
        const int index = m_cameraDock->count();
        member = new Panel(this, index, m_mainView, m_scene);
        m_cameraDock->insertPage(index, member, title);
    };
    addPage(m_imagesBar, m_userSettings.BarLibImages, tr("LibImages"));
    if (m_imagesBar)
        m_imagesBar->folders += m_userSettings.dirList;
    addPage(m_wShadeBar, m_userSettings.BarWShed, tr("WShed"));
    addPage(m_multiFocusBar, m_userSettings.BarMultifocus, tr("MFocus"));
    addPage(m_hardnessBar, m_userSettings.BarHardness, tr("Hardness"));

    // Plug-ins loaded by the loader would be connected here; none is built yet.
    VideoPluginLoader::instance(QStringList());

    if (m_imagesBar) {
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_imagesBar, &ToolbarImages::tabSelectionChanged);
        connect(this, &MainWindow::fileSaved, m_imagesBar, &ToolbarImages::_fileSaved);
    }
    if (m_multiFocusBar)
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_multiFocusBar, &ToolBarMultiFocus::tabSelectionChanged);
    if (m_wShadeBar)
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_wShadeBar, &ToolBarWShade::tabSelectionChanged);
    if (m_hardnessBar)
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_hardnessBar, &ToolBarHardness::tabSelectionChanged);
    connectSceneToDockPages(m_scene, nullptr, m_hardnessBar, m_wShadeBar);
}

void MainWindow::rebuildOptionalToolBars()
{
    if (m_videoDockPage) {
        disconnect(m_cameraDock, SIGNAL(currentChanged(int)), m_videoDockPage, SLOT(tabSelectionChanged(int)));
        m_cameraDock->removePage(m_cameraDock->count() - 1);
    }
    m_cameraDock->setCurrentIndex(0);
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
        m_userSettings.dirList = m_imagesBar->folders;
        drop(m_imagesBar);
    }
    createOptionalToolBars();
    m_cameraDock->adjustSize();
    m_toolBarDock->adjustSize();
    m_cameraDock->setMaximumWidth(qMax(m_processBar->width(), m_processBar->sizeHint().width()) + 15);
    if (m_videoDockPage) {
        m_cameraDock->insertPage(m_cameraDock->count(), m_videoDockPage, tr("Camera"));
        connect(m_cameraDock, SIGNAL(currentChanged(int)), m_videoDockPage, SLOT(tabSelectionChanged(int)));
    }
}

void MainWindow::connectSignals()
{
    connect(m_exitAct, &QAction::triggered, this, &MainWindow::closeApp);
    connect(m_shortcutActions.value(QStringLiteral("MM-Fullscreen")), &QAction::triggered, this,
            &MainWindow::secondDisplay);
    connect(m_toolBarShowAct, &QAction::triggered, this, &MainWindow::toolBarShowONOFF);
    connect(m_toolBarFloatAct, &QAction::triggered, this, &MainWindow::toolBarFloatONOFF);
    connect(m_toolBarDock, &QDockWidget::dockLocationChanged, this, &MainWindow::DockLocationChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, this, &MainWindow::tabSelectionChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, m_calibBar, &ToolBarCalib::tabSelectionChanged);
    connectSceneSignals();
    connect(m_mainView, &GraphicsView::scaleChanged, this, &MainWindow::ScaleFactorChanged);
    connect(m_mainView, &GraphicsView::scaleChanged, m_scene, &MesureScene::ScaleChanged);
    if (tableview *table = resultsTable()) {
        connect(m_shortcutActions.value(QStringLiteral("CSV")), &QAction::triggered, table, &tableview::Save);
        connect(m_shortcutActions.value(QStringLiteral("XLS")), &QAction::triggered, table, &tableview::onSaveXLS);
        connect(table, &tableview::setDeleteCommand, m_scene, &MesureScene::SetDeleteCommand);
    }
}

// ---- dock, status bar and camera page -------------------------------------------------------------

void MainWindow::createDockToolBars(QWidget *page)
{
    const int n = m_cameraDock->count();
    if (m_videoDockPage) {
        disconnect(m_cameraDock, SIGNAL(currentChanged(int)), m_videoDockPage, SLOT(tabSelectionChanged(int)));
        m_cameraDock->removePage(n - 1);
        m_videoDockPage = nullptr;
    }
    m_videoDockPage = page;
    if (page) {
        m_cameraDock->insertPage(n + 1, page, tr("Camera"));
        connect(m_cameraDock, SIGNAL(currentChanged(int)), page, SLOT(tabSelectionChanged(int)));
    }
}

void MainWindow::createToolBars(QToolBar *bar)
{
    if (m_videoToolBar) {
        m_userSettings.videoBarArea = int(toolBarArea(m_videoToolBar));
        removeToolBar(m_videoToolBar);
    }
    m_videoToolBar = bar;
    if (!bar)
        return;
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setFloatable(false);
    bar->setMovable(true);
    const Qt::ToolBarArea area =
        m_userSettings.videoBarArea == Qt::BottomToolBarArea ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    addToolBar(area, bar);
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
    m_userSettings.dockArea = int(area);
    m_statusMessageLabel->setText(QStringLiteral("Area:") + QString::number(int(area)));
}

void MainWindow::tabSelectionChanged(int)
{
    // The menus' enabled state follows the page once the menus are built.
}

void MainWindow::ScaleFactorChanged(qreal scale)
{
    m_viewScale = scale;
    m_scaleLabel->setText(tr("Scale x%1").arg(scale, 3, 'g', 3));
}

void MainWindow::zoom()
{
    if (m_mainView)
        m_mainView->zoom(1.0);
}

void MainWindow::calibrationAction(QAction *action)
{
    const QString name = QFileInfo(action->text()).fileName();
    if (name.isEmpty() || !globalCalibration)
        return;
    QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/') + name;
    globalCalibration->loadCalibration(path);
}

void MainWindow::videoAction(QAction *)
{
    // No camera plug-in is built yet: nothing opens.
}

// ---- title, current file --------------------------------------------------------------------------

void MainWindow::adjustWindowTitle()
{
    const QString a = QStringLiteral("Optrix ") + m_modeText;
    QString b = QStringLiteral(" ");
    if (!m_currentFilePath.isEmpty())
        b += QFileInfo(m_currentFilePath).fileName();
    if (globalCalibration)
        b += QLatin1Char(' ') + globalCalibration->operationName;
    setWindowTitle(tr("%1[*] - %2[*] - %3[*]").arg(a, b, m_powerStatusText));
}

QString MainWindow::getCurrentFileName()
{
    m_currentFileName = m_currentFilePath.isEmpty() ? tr("untitled") : fileNameOfPath(m_currentFilePath);
    return m_currentFileName;
}

void MainWindow::setCurrentFile(QString path)
{
    m_currentFilePath = path;
    if (!path.isEmpty()) {
        m_recentFileList.removeAll(path);
        m_recentFileList.prepend(path);
    }
    adjustWindowTitle();
}

// ---- closing --------------------------------------------------------------------------------------

bool MainWindow::askSaveChanges()
{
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
    return answer == QMessageBox::Discard;
}

void MainWindow::closeApp()
{
    if (!m_cleanedUp && !askSaveChanges())
        return;
    CleanUP();
    m_cleanedUp = true;
    QApplication::closeAllWindows();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_cleanedUp) {
        event->accept();
        return;
    }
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
    if (m_videoToolBar)
        m_userSettings.videoBarArea = int(toolBarArea(m_videoToolBar));
    m_config->saveUserSettings(m_userSettings.userName);
    delete m_printer;
    m_printer = nullptr;
    delete m_secondWindow;
    m_secondWindow = nullptr;
    VideoPluginLoader::destroy();
    for (QTranslator *translator : m_config->pluginTranslators())
        QCoreApplication::removeTranslator(translator);
    deleteGlobalCalibration();
}

// ---- second display and commands of later parts ---------------------------------------------------

void MainWindow::secondDisplay()
{
    if (m_secondWindow) {
        delete m_secondWindow;
        m_secondWindow = nullptr;
        return;
    }
    m_secondWindow = new SecondWindow(this);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int index = m_userSettings.SecondDisplay - 1;
    if (index >= 0 && index < screens.size())
        m_secondWindow->setGeometry(screens.at(index)->geometry());
    m_secondWindow->showFullScreen();
}

void MainWindow::opSaveDoc()
{
    // Saving documents comes with the document commands; until then nothing is written.
}

void MainWindow::opInstantSaveImage()
{
}

// ---- the scene's reports ----------------------------------------------------------------------------

void MainWindow::showStatus(const QString &text)
{
    if (m_statusMessageLabel)
        m_statusMessageLabel->setText(text);
}

void MainWindow::setKeyboardMode(int mode)
{
    m_userSettings.keyboardMode = mode;
}

void MainWindow::applyCameraSettings()
{
    if (m_activeVideo && globalCalibration)
        m_activeVideo->applyCameraSettings(globalCalibration, false);
}

void MainWindow::connectSceneSignals()
{
    MesureScene *scene = m_scene;
    connect(scene, &MesureScene::statusMessage, this, &MainWindow::showStatus);
    connect(scene, &MesureScene::modified, this, [this] { m_modified = true; });
    connectSceneToDockPages(scene, m_processBar, nullptr, nullptr);
    connect(m_processBar, &ToolBarProcess::keyboardModeToggled, this,
            [this] { setKeyboardMode(m_userSettings.keyboardMode ? 0 : 1); });
    connect(scene, &MesureScene::cameraCommand, this, [this](const QString &command) {
        if (m_activeVideo)
            m_activeVideo->runCommand(command);
    });
    connect(scene, &MesureScene::secondDisplayRequested, this, &MainWindow::secondDisplay);
    connect(scene, &MesureScene::saveDocumentRequested, this, &MainWindow::opSaveDoc);
    connect(scene, &MesureScene::saveImageRequested, this, &MainWindow::opInstantSaveImage);
    connect(scene, &MesureScene::cameraSettingsRequested, this, &MainWindow::applyCameraSettings);
    connect(m_mainView, &GraphicsView::mousePositionShown, m_positionLabel, &QLabel::setText);
    if (m_alternateViewWindow)
        connect(m_alternateViewWindow, &alternateView::selectToolRequested, m_processBar,
                qOverload<>(&ToolBarProcess::setSelect));
}

SceneHost *MainWindow::sceneHost() const { return m_sceneHost.get(); }
TableHost *MainWindow::tableHost() const { return m_tableHost.get(); }
SettingsContext *MainWindow::settingsContext() const { return m_settingsContext.get(); }

// ---- the three roles ----------------------------------------------------------------------------------

QFont MainWindowSceneHost::defaultFont() const { return m_window.userSettings().defFont; }
QFont MainWindowSceneHost::defaultFont2() const { return m_window.userSettings().defFont2; }
QColor MainWindowSceneHost::gridColor() const { return m_window.userSettings().GridColor; }
QColor MainWindowSceneHost::crossHairColor() const { return m_window.userSettings().CrossHairColor; }
int MainWindowSceneHost::toolEditionMode() const { return m_window.userSettings().ModeToolEdition; }
void MainWindowSceneHost::setToolEditionMode(int mode) { m_window.userSettings().ModeToolEdition = mode; }
int MainWindowSceneHost::keyboardMode() const { return m_window.userSettings().keyboardMode; }
int MainWindowSceneHost::userSetting(const QString &name) const
{
    const UserSettings &settings = m_window.userSettings();
    if (name == QLatin1String("DefaultImageDoc"))
        return settings.DefaultImageDoc;
    if (name == QLatin1String("MaxObjects"))
        return settings.MaxObjects;
    if (name == QLatin1String("delOnTemplate"))
        return settings.delOnTemplate;
    return 0;
}
double MainWindowSceneHost::currentScale() const { return m_window.viewScale(); }
bool MainWindowSceneHost::secondDisplayOpen() const { return m_window.secondDisplayOpen(); }
bool MainWindowSceneHost::cameraActive() const { return m_window.activeVideo() != nullptr; }
int MainWindowSceneHost::scrollBarOption() const { return m_window.userSettings().useScrollBar; }

void MainWindowTableHost::resetSelection()
{
    if (MesureScene *scene = m_window.scene())
        scene->resetSelection();
}

void MainWindowTableHost::cloneSelection()
{
    if (MesureScene *scene = m_window.scene())
        scene->cloneSelection();
}

QString MainWindowTableHost::docPath() const
{
    return m_window.userSettings().docPath;
}

QString MainWindowTableHost::getCurrentFileName()
{
    return m_window.getCurrentFileName();
}

// The table keeps its "CSV-XLS edit" button hidden until the main window has the editor to show.
void MainWindowTableHost::openCsvEditor(const QString &, QChar) {}

QString MainWindowSettingsContext::language() const
{
    return m_window.config() ? m_window.userSettings().langExt : m_language;
}
QString MainWindowSettingsContext::serverAddress() const { return m_window.serverAddressText(); }
QFont MainWindowSettingsContext::labelFont() const
{
    MesureScene *scene = m_window.scene();
    return scene ? scene->getFontCentroid() : m_window.userSettings().defFont;
}
QFont MainWindowSettingsContext::markerFont() const
{
    MesureScene *scene = m_window.scene();
    return scene ? scene->getFontMarkers() : m_window.userSettings().defFont2;
}
QString MainWindowSettingsContext::currentCSVchar()
{
    tableview *table = resultsTable();
    return table ? table->getCSVchar() : m_window.userSettings().CSVchar;
}
QString MainWindowSettingsContext::calibrationName() const
{
    return globalCalibration ? globalCalibration->operationName : QString();
}
const QStringList *MainWindowSettingsContext::imageLibraryFolders() const
{
    ToolbarImages *bar = m_window.imagesBar();
    return bar ? &bar->folders : nullptr;
}
QStringList MainWindowSettingsContext::recentFiles() const { return m_window.recentFileList(); }
void MainWindowSettingsContext::appendRecentFile(const QString &path) { m_window.appendRecentFile(path); }
const CameraPluginList *MainWindowSettingsContext::cameraPlugins(const QStringList &excludeList)
{
    return VideoPluginLoader::instance(excludeList);
}
QStringList MainWindowSettingsContext::pluginExcludeList() const
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    return loader ? loader->excludeList() : QStringList();
}
QAction *MainWindowSettingsContext::shortcutAction(const QString &name) const { return m_window.shortcutAction(name); }
FunctorSources MainWindowSettingsContext::functorSources() const
{
    FunctorSources sources = FunctorSources::standIn();
    sources.tools = toolsAvailable();
    sources.mesures = mesuresAvailable();
    sources.annotations = annotationsAvailable();
    sources.itemNamesInv = getTools_NamesInvRef();
    return sources;
}
