#include "mainwindow.h"

#include "fileutils.h"
#include "logindialog.h"
#include "oxdockwidget.h"
#include "secondwindow.h"
#include "startup.h"

#include "calibration.h"
#include "commonparams.h"
#include "config/configfiles.h"
#include "config/loginpasswords.h"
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
    , m_language(language)
    , config(new UserConfig(this, language, this))
    , userSettings(config->userSettings)
{
    initShellResources();
    currentFileName = tr("untitled");
    theMainWindow = this;
    setSceneHost(this);
    setTableHost(this);

    cameraDock = new OxDockWidget(this);

    userSettings.passwordList.clear();
    userSettings.userName = UserFolders::userName();
    userSettings.langExt = language;

    setCurrentFile(QString());
    config->functorMap.clear();

    const QString address = SystemInfo::localIPv4();
    serverAddressText = address + QStringLiteral(":8080");

    config->shortcutGroups.clear();
    config->defaultShortcuts();

    createGlobalCalibration();
    globalCalibration->operatorName = userSettings.userName;

    runLogin();
    userSettings.passwordList.clear();

    auto *splash = new QSplashScreen(QPixmap());
    splash->setPixmap(QPixmap(QStringLiteral(":/logoBX.png")));
    splash->show();

    config->loadPluginTranslators(language, user.isEmpty() ? QString() : userSettings.userName);

    createWorkingFolders();

    InitToolsNames();
    publishCommonParams(true);

    const bool settingsLoaded = config->loadUserSettings(userSettings.userName);
    if (!settingsLoaded)
        publishCommonParams(false);

    HoverEventItemSetup({double(userSettings.DefMarkerSize)},
                        {userSettings.DefColor, userSettings.DefLockColor, userSettings.DefUnlockColor});
    applyStyle();
    globalCalibration->precisionNumber = userSettings.precisionNumber;

    printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageSize(QPageSize(defaultPageSize(QLocale::system().territory())));

    createViewAndScene();
    createActions();
    createMenus();
    createToolBarDock();
    connectSignals();
    config->applyShortcuts();

    if (tableview *table = resultsTable()) {
        table->setCSVchar(userSettings.CSVchar);
        table->setReportModel(userSettings.reportModel);
    }
    QColor crossHair = userSettings.CrossHairColor;
    scene->SetCrossHair(userSettings.CrossHair != 0, crossHair);

    modeText = applicationMode == 3 ? tr(" Administrator Mode ") : tr(" User Mode ");

    restoreLineStyle();

    const int width = qMax(1, int(globalCalibration->cameraState.imageWidth));
    const int height = qMax(1, int(globalCalibration->cameraState.imageHeight));
    QImage white(width, height, QImage::Format_RGB32);
    white.fill(QColor(255, 255, 255));
    scene->setUnderlayImage(&white, QPointF(0, 0));
    scene->SetGridUpdateSize(userSettings.GridX, userSettings.GridY, 1.0);
    mainView->resetScale();
    if (alternateViewWindow)
        alternateViewWindow->resetScale();

    // The shared default calibration is written only when missing: it may hold a real calibration.
    if (!settingsLoaded && !globalCalibration->operationName.contains(QLatin1Char('/'))) {
        QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/')
            + globalCalibration->operationName + QStringLiteral(".cal");
        if (!QFileInfo::exists(path))
            globalCalibration->saveCalibration(path);
    }

    if (!userSettings.CALIB.isEmpty() && userSettings.CALIB != globalCalibration->operationName) {
        QAction action(userSettings.CALIB + QStringLiteral(".cal"), nullptr);
        calibrationAction(&action);
    }
    if (!userSettings.VIDEO.isEmpty()) {
        statusMessageLabel->setText(QStringLiteral("AutoInstall : ") + userSettings.VIDEO);
        QAction action(userSettings.VIDEO, nullptr);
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
    cameraDock->adjustSize();
    toolBarDock->adjustSize();
    cameraDock->setMaximumWidth(qMax(processBar->width(), processBar->sizeHint().width()) + 15);
    splash->finish(nullptr);
    delete splash;

    snapCounter = int(snapshotFileList(snapshotFolder).size());
    instantSnapshotCounter = int(snapshotFileList(userSettings.imagePath).size());
}

MainWindow::~MainWindow()
{
    CleanUP();
    cleanedUp = true;
    setSceneHost(nullptr);
    setTableHost(nullptr);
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
    loginDialog = new LoginDialog(this);
    connect(loginDialog, &LoginDialog::acceptLogin, this, &MainWindow::slotAcceptUserLogin);
    connect(loginDialog, &LoginDialog::acceptPW, this, &MainWindow::slotacceptPW);
    loginDialog->setIdentifiers(loginIdentifiers());
    const QString presetUser = qEnvironmentVariable("OPTRIX_LOGIN_USER");
    if (loginScript()) {
        loginScript()(loginDialog);
    } else if (!presetUser.isEmpty()) {
        loginDialog->identifierBox->setEditText(presetUser);
        loginDialog->slotAcceptLogin();
    } else {
        loginDialog->exec();
    }
}

void MainWindow::slotAcceptUserLogin(QString &identifier, QString &password, int &, bool &)
{
    if (!ConfigFiles::userNameProblem(identifier).isEmpty())
        return;
    userSettings.userName = identifier;
    if (globalCalibration)
        globalCalibration->operatorName = identifier;
    applicationMode = 2;
    const QStringList &entries = userSettings.passwordList;
    if (!entries.isEmpty() && LoginPasswords::matches(password.toLower(), entries.first()))
        applicationMode = 3;
}

void MainWindow::slotacceptPW(QStringList &hashes)
{
    config->slotacceptPW(hashes);
}

// ---- construction steps ---------------------------------------------------------------------------

void MainWindow::createWorkingFolders()
{
    QDir dir;
    if (!QFileInfo::exists(userSettings.docPath))
        dir.mkpath(userSettings.docPath);
    if (!QFileInfo::exists(userSettings.imagePath))
        dir.mkpath(userSettings.imagePath);
    snapshotFolder = userSettings.imagePath + QStringLiteral("/snap_")
        + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    dir.mkpath(snapshotFolder);
    for (const char *name : {"Calibrations", "Cameras", "Settings"})
        ProgramFolders::folder(QString::fromLatin1(name));

    auto makeAndTell = [&](const QString &path, const QString &title) {
        if (QFileInfo::exists(path))
            return;
        dir.mkpath(path);
        askOperator({QMessageBox::Warning, title, tr("Folder created as empty"), QMessageBox::Ok, QMessageBox::NoButton});
    };
    makeAndTell(ProgramFolders::path(QStringLiteral("Smileys")), tr("Smiley"));
    makeAndTell(userSettings.helpPath, tr("Documentation"));
    makeAndTell(ProgramFolders::path(QStringLiteral("Translations")), tr("Translations"));
}

void MainWindow::publishCommonParams(bool withAppMode)
{
    if (withAppMode)
        setCommonParams(QStringLiteral("AppMode"), applicationMode);
    setCommonParams(QStringLiteral("UserName"), userSettings.userName);
    setCommonParams(QStringLiteral("SmileyPath"), userSettings.smileysPath);
    setCommonParams(QStringLiteral("ImagePath"), userSettings.imagePath);
    setCommonParams(QStringLiteral("DocPath"), userSettings.docPath);
    setCommonParams(QStringLiteral("MINAREA"), double(userSettings.mMinAreaObjects));
    setCommonParams(QStringLiteral("MAXOBJETS"), double(userSettings.MaxObjects));
    setCommonParams(QStringLiteral("LASSO_OPACITY"), 0.3);
    setCommonParams(QStringLiteral("MINFORMLIMIT"), userSettings.MinFormLimit);
    setCommonParams(QStringLiteral("MAXFORMLIMIT"), userSettings.MaxFormLimit);
}

void MainWindow::applyStyle()
{
    if (QStyle *style = QStyleFactory::create(widgetStyleName()))
        QApplication::setStyle(style);
    qApp->setStyleSheet(windowStyleSheet(userSettings.style, styleSheetPath()));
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
        scene->SetLineWidth(width);
    if (dash >= 1 && dash <= 5)
        scene->SetDashStyle(dash);
}

void MainWindow::createViewAndScene()
{
    setMouseTracking(true);
    mainView = new GraphicsView(this);
    scene = new MesureScene(this);
    scene->setSceneRect(0, 0, globalCalibration->cameraState.imageWidth, globalCalibration->cameraState.imageHeight);
    scene->setBackgroundBrush(QBrush(userSettings.SceneBkColor));
    scene->SetGridUpdateSize(userSettings.GridX, userSettings.GridY, 1.0);
    mainView->setStyleSheet(QStringLiteral("background: transparent"));
    mainView->setScene(scene);
    setCentralWidget(mainView);
    alternateViewWindow = new alternateView(this, mainView, scene);
    alternateViewWindow->hide();
}

void MainWindow::createActions()
{
    auto make = [this](const QString &text, const QString &tip, const QString &key) {
        auto *action = new QAction(text, this);
        action->setStatusTip(tip);
        m_shortcutActions.insert(key, action);
        return action;
    };
    exitAct = make(tr("Exit"), tr("Exit the application"), QStringLiteral("Exit"));
    toolBarShowAct = make(tr("ToolBar Show/Hide"), tr("ToolBar Show/Hide"), QStringLiteral("ToolBarSH"));
    toolBarFloatAct = make(tr("ToolBar Float/Fixed"), tr("ToolBar Float/Fixed"), QStringLiteral("ToolBarFloat"));
    make(tr("Export CSV"), tr("Export CSV"), QStringLiteral("CSV"));
    make(tr("Export XLS"), tr("Export XLS"), QStringLiteral("XLS"));
    make(tr("MM-Fullscreen"), tr("2nd Monitor Fullscreen"), QStringLiteral("MM-Fullscreen"));
}

void MainWindow::createMenus()
{
    // Only the entries whose commands exist are offered.
    fileMenu = menuBar()->addMenu(tr("File"));
    fileMenu->addAction(m_shortcutActions.value(QStringLiteral("CSV")));
    fileMenu->addAction(m_shortcutActions.value(QStringLiteral("XLS")));
    fileMenu->addSeparator();
    fileMenu->addAction(m_shortcutActions.value(QStringLiteral("MM-Fullscreen")));
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);
    displayMenu = menuBar()->addMenu(tr("Display"));
    displayMenu->addAction(toolBarShowAct);
    displayMenu->addAction(toolBarFloatAct);
}

void MainWindow::createToolBarDock()
{
    // The processing tool bar has no controls yet; its page keeps the dock's width.
    processBar = new ToolBarProcess(this);
    processBar->setMinimumWidth(235);
    calibBar = new ToolBarCalib(this, 1, mainView, scene);
    imagesBar = nullptr;
    wShadeBar = nullptr;
    multiFocusBar = nullptr;
    hardnessBar = nullptr;
    cameraDock->insertPage(0, processBar, tr("Tools"));
    cameraDock->insertPage(1, calibBar, tr("Calib"));
    createOptionalToolBars();
    cameraDock->setCurrentIndex(0);

    toolBarDock = new QDockWidget(this);
    toolBarDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    toolBarDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    toolBarDock->setWidget(cameraDock);
    const int area = userSettings.dockArea;
    addDockWidget(area == Qt::RightDockWidgetArea ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, toolBarDock);

    statusBarONOFF();

    positionLabel = new QLabel(this);
    scaleLabel = new QLabel(this);
    statusMessageLabel = new QLabel(this);
    const QSize hint = scaleLabel->sizeHint();
    positionLabel->setMinimumSize(12 * hint.width(), hint.height());
    scaleLabel->setMinimumSize(12 * hint.width(), hint.height());
    statusMessageLabel->setMinimumSize(48 * hint.width(), hint.height());
    statusBar()->addPermanentWidget(positionLabel, 0);
    statusBar()->addPermanentWidget(scaleLabel, 0);
    statusBar()->addPermanentWidget(statusMessageLabel, 0);
    positionLabel->setText(QStringLiteral("X: Y:"));
    statusMessageLabel->setText(tr("Help"));
}

void MainWindow::createOptionalToolBars()
{
    auto addPage = [this](auto *&member, int setting, const QString &title) {
        using Panel = std::remove_reference_t<decltype(*member)>;
        if (setting != 1)
            return;
        const int index = cameraDock->count();
        member = new Panel(this, index, mainView, scene);
        cameraDock->insertPage(index, member, title);
    };
    addPage(imagesBar, userSettings.BarLibImages, tr("LibImages"));
    if (imagesBar)
        imagesBar->folders += userSettings.dirList;
    addPage(wShadeBar, userSettings.BarWShed, tr("WShed"));
    addPage(multiFocusBar, userSettings.BarMultifocus, tr("MFocus"));
    addPage(hardnessBar, userSettings.BarHardness, tr("Hardness"));

    // Plug-ins loaded by the loader would be connected here; none is built yet.
    VideoPluginLoader::instance(QStringList());

    if (imagesBar) {
        connect(cameraDock, &OxDockWidget::currentChanged, imagesBar, &ToolbarImages::tabSelectionChanged);
        connect(this, &MainWindow::fileSaved, imagesBar, &ToolbarImages::_fileSaved);
    }
    if (multiFocusBar)
        connect(cameraDock, &OxDockWidget::currentChanged, multiFocusBar, &ToolBarMultiFocus::tabSelectionChanged);
    if (wShadeBar)
        connect(cameraDock, &OxDockWidget::currentChanged, wShadeBar, &ToolBarWShade::tabSelectionChanged);
    if (hardnessBar)
        connect(cameraDock, &OxDockWidget::currentChanged, hardnessBar, &ToolBarHardness::tabSelectionChanged);
}

void MainWindow::rebuildOptionalToolBars()
{
    if (videoDockPage) {
        disconnect(cameraDock, SIGNAL(currentChanged(int)), videoDockPage, SLOT(tabSelectionChanged(int)));
        cameraDock->removePage(cameraDock->count() - 1);
    }
    cameraDock->setCurrentIndex(0);
    auto drop = [this](auto *&member) {
        if (!member)
            return;
        disconnect(cameraDock, &OxDockWidget::currentChanged, member, nullptr);
        const int index = cameraDock->indexOf(member);
        if (index >= 0)
            cameraDock->removePage(index);
        delete member;
        member = nullptr;
    };
    drop(wShadeBar);
    drop(multiFocusBar);
    drop(hardnessBar);
    if (imagesBar) {
        disconnect(this, &MainWindow::fileSaved, imagesBar, &ToolbarImages::_fileSaved);
        userSettings.dirList = imagesBar->folders;
        drop(imagesBar);
    }
    createOptionalToolBars();
    cameraDock->adjustSize();
    toolBarDock->adjustSize();
    cameraDock->setMaximumWidth(qMax(processBar->width(), processBar->sizeHint().width()) + 15);
    if (videoDockPage) {
        cameraDock->insertPage(cameraDock->count(), videoDockPage, tr("Camera"));
        connect(cameraDock, SIGNAL(currentChanged(int)), videoDockPage, SLOT(tabSelectionChanged(int)));
    }
}

void MainWindow::connectSignals()
{
    connect(exitAct, &QAction::triggered, this, &MainWindow::closeApp);
    connect(m_shortcutActions.value(QStringLiteral("MM-Fullscreen")), &QAction::triggered, this,
            &MainWindow::secondDisplay);
    connect(toolBarShowAct, &QAction::triggered, this, &MainWindow::toolBarShowONOFF);
    connect(toolBarFloatAct, &QAction::triggered, this, &MainWindow::toolBarFloatONOFF);
    connect(toolBarDock, &QDockWidget::dockLocationChanged, this, &MainWindow::DockLocationChanged);
    connect(cameraDock, &OxDockWidget::currentChanged, this, &MainWindow::tabSelectionChanged);
    connect(cameraDock, &OxDockWidget::currentChanged, calibBar, &ToolBarCalib::tabSelectionChanged);
    connect(processBar, qOverload<QString, int>(&ToolBarProcess::setSelect), scene, &MesureScene::SetSelect);
    connect(mainView, &GraphicsView::scaleChanged, this, &MainWindow::ScaleFactorChanged);
    connect(mainView, &GraphicsView::scaleChanged, scene, &MesureScene::ScaleChanged);
    if (tableview *table = resultsTable()) {
        connect(m_shortcutActions.value(QStringLiteral("CSV")), &QAction::triggered, table, &tableview::Save);
        connect(m_shortcutActions.value(QStringLiteral("XLS")), &QAction::triggered, table, &tableview::onSaveXLS);
        connect(table, &tableview::setDeleteCommand, scene, &MesureScene::SetDeleteCommand);
    }
}

// ---- dock, status bar and camera page -------------------------------------------------------------

void MainWindow::createDockToolBars(QWidget *page)
{
    const int n = cameraDock->count();
    if (videoDockPage) {
        disconnect(cameraDock, SIGNAL(currentChanged(int)), videoDockPage, SLOT(tabSelectionChanged(int)));
        cameraDock->removePage(n - 1);
        videoDockPage = nullptr;
    }
    videoDockPage = page;
    if (page) {
        cameraDock->insertPage(n + 1, page, tr("Camera"));
        connect(cameraDock, SIGNAL(currentChanged(int)), page, SLOT(tabSelectionChanged(int)));
    }
}

void MainWindow::createToolBars(QToolBar *bar)
{
    if (videoToolBar) {
        userSettings.videoBarArea = int(toolBarArea(videoToolBar));
        removeToolBar(videoToolBar);
    }
    videoToolBar = bar;
    if (!bar)
        return;
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setFloatable(false);
    bar->setMovable(true);
    const Qt::ToolBarArea area =
        userSettings.videoBarArea == Qt::BottomToolBarArea ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    addToolBar(area, bar);
    bar->show();
}

void MainWindow::applyScrollBars()
{
    if (mainView)
        mainView->setScrollBars();
    if (alternateViewWindow)
        alternateViewWindow->setScrollBars();
}

void MainWindow::statusBarONOFF()
{
    userSettings.useStatusBar = userSettings.useStatusBar ? 0 : 1;
    userSettings.useScrollBar = userSettings.useStatusBar;
    applyScrollBars();
    statusBar()->setVisible(userSettings.useStatusBar != 0);
}

void MainWindow::toolBarShowONOFF()
{
    toolBarDock->setVisible(!toolBarDock->isVisible());
}

void MainWindow::toolBarFloatONOFF()
{
    toolBarDock->setFloating(!toolBarDock->isFloating());
}

void MainWindow::DockLocationChanged(Qt::DockWidgetArea area)
{
    userSettings.dockArea = int(area);
    statusMessageLabel->setText(QStringLiteral("Area:") + QString::number(int(area)));
}

void MainWindow::tabSelectionChanged(int)
{
    // The menus' enabled state follows the page once the menus are built.
}

void MainWindow::ScaleFactorChanged(qreal scale)
{
    viewScale = scale;
    scaleLabel->setText(tr("Scale x%1").arg(scale, 3, 'g', 3));
}

void MainWindow::zoom()
{
    if (mainView)
        mainView->zoom(1.0);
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
    const QString a = QStringLiteral("Optrix ") + modeText;
    QString b = QStringLiteral(" ");
    if (!currentFilePath.isEmpty())
        b += QFileInfo(currentFilePath).fileName();
    if (globalCalibration)
        b += QLatin1Char(' ') + globalCalibration->operationName;
    setWindowTitle(tr("%1[*] - %2[*] - %3[*]").arg(a, b, powerStatusText));
}

void MainWindow::setCurrentFile(QString path)
{
    currentFilePath = path;
    if (!path.isEmpty()) {
        recentFileList.removeAll(path);
        recentFileList.prepend(path);
    }
    adjustWindowTitle();
}

// ---- closing --------------------------------------------------------------------------------------

bool MainWindow::askSaveChanges()
{
    if (!scene || !modified || !scene->hasItems())
        return true;
    const auto answer = askOperator({QMessageBox::Warning, tr("Warning"),
                                     tr("This document has been modified.\nDo you want to save your changes?"),
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                     QMessageBox::NoButton});
    if (answer == QMessageBox::Save) {
        opSaveDoc();
        // A save that did not happen keeps the window open.
        return !modified;
    }
    return answer == QMessageBox::Discard;
}

void MainWindow::closeApp()
{
    if (!cleanedUp && !askSaveChanges())
        return;
    CleanUP();
    cleanedUp = true;
    QApplication::closeAllWindows();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (cleanedUp) {
        event->accept();
        return;
    }
    if (!askSaveChanges()) {
        event->ignore();
        return;
    }
    CleanUP();
    cleanedUp = true;
    event->accept();
}

void MainWindow::CleanUP()
{
    if (cleanedUp)
        return;
    if (videoToolBar)
        userSettings.videoBarArea = int(toolBarArea(videoToolBar));
    config->saveUserSettings(userSettings.userName);
    delete printer;
    printer = nullptr;
    delete secondWindow;
    secondWindow = nullptr;
    VideoPluginLoader::destroy();
    for (QTranslator *translator : config->pluginTranslators())
        QCoreApplication::removeTranslator(translator);
    deleteGlobalCalibration();
}

// ---- second display and commands of later parts ---------------------------------------------------

void MainWindow::secondDisplay()
{
    if (secondWindow) {
        delete secondWindow;
        secondWindow = nullptr;
        return;
    }
    secondWindow = new SecondWindow(this);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int index = userSettings.SecondDisplay - 1;
    if (index >= 0 && index < screens.size())
        secondWindow->setGeometry(screens.at(index)->geometry());
    secondWindow->showFullScreen();
}

void MainWindow::opSaveDoc()
{
    // Saving documents comes with the document commands; until then nothing is written.
}

void MainWindow::opInstantSaveImage()
{
}

// ---- SceneHost ------------------------------------------------------------------------------------

QWidget *MainWindow::hostWindow() const { return const_cast<MainWindow *>(this); }
void MainWindow::showStatus(const QString &text)
{
    if (statusMessageLabel)
        statusMessageLabel->setText(text);
}
bool MainWindow::documentModified() const { return modified; }
void MainWindow::setDocumentModified(bool value) { modified = value; }
QFont MainWindow::defaultFont() const { return userSettings.defFont; }
QFont MainWindow::defaultFont2() const { return userSettings.defFont2; }
QColor MainWindow::gridColor() const { return userSettings.GridColor; }
QColor MainWindow::crossHairColor() const { return userSettings.CrossHairColor; }
int MainWindow::toolEditionMode() const { return userSettings.ModeToolEdition; }
void MainWindow::setToolEditionMode(int mode) { userSettings.ModeToolEdition = mode; }
int MainWindow::keyboardMode() const { return userSettings.keyboardMode; }
int MainWindow::userSetting(const QString &name) const
{
    if (name == QLatin1String("DefaultImageDoc"))
        return userSettings.DefaultImageDoc;
    if (name == QLatin1String("MaxObjects"))
        return userSettings.MaxObjects;
    if (name == QLatin1String("delOnTemplate"))
        return userSettings.delOnTemplate;
    return 0;
}
double MainWindow::currentScale() const { return viewScale; }
bool MainWindow::secondDisplayOpen() const { return secondWindow != nullptr; }
VideoInterface *MainWindow::activeCamera() const { return activeVideo; }
int MainWindow::scrollBarOption() const { return userSettings.useScrollBar; }
void MainWindow::showMousePosition(const QString &text)
{
    if (positionLabel)
        positionLabel->setText(text);
}
void MainWindow::selectTool()
{
    if (processBar)
        processBar->setSelect();
}
MesureScene *MainWindow::mainScene() const { return scene; }
void MainWindow::setKeyboardMode(int mode) { userSettings.keyboardMode = mode; }
ToolBarProcess *MainWindow::processToolBar() const { return processBar; }
ToolBarHardness *MainWindow::hardnessToolBar() const { return hardnessBar; }
ToolBarWShade *MainWindow::wshadeToolBar() const { return wShadeBar; }

// ---- TableHost ------------------------------------------------------------------------------------

void MainWindow::resetSelection()
{
    if (scene)
        scene->resetSelection();
}

void MainWindow::cloneSelection()
{
    if (scene)
        scene->cloneSelection();
}

// ---- SettingsContext ------------------------------------------------------------------------------

QString MainWindow::language() const { return config ? userSettings.langExt : m_language; }
QString MainWindow::serverAddress() const { return serverAddressText; }
QFont MainWindow::labelFont() const { return scene ? scene->getFontCentroid() : userSettings.defFont; }
QFont MainWindow::markerFont() const { return scene ? scene->getFontMarkers() : userSettings.defFont2; }
QString MainWindow::currentCSVchar()
{
    tableview *table = resultsTable();
    return table ? table->getCSVchar() : userSettings.CSVchar;
}
QString MainWindow::calibrationName() const
{
    return globalCalibration ? globalCalibration->operationName : QString();
}
const QStringList *MainWindow::imageLibraryFolders() const { return imagesBar ? &imagesBar->folders : nullptr; }
QStringList MainWindow::recentFiles() const { return recentFileList; }
void MainWindow::appendRecentFile(const QString &path) { recentFileList.append(path); }
const CameraPluginList *MainWindow::cameraPlugins(const QStringList &excludeList)
{
    return VideoPluginLoader::instance(excludeList);
}
QStringList MainWindow::pluginExcludeList() const
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    return loader ? loader->excludeList() : QStringList();
}
QAction *MainWindow::shortcutAction(const QString &name) const { return m_shortcutActions.value(name); }
FunctorSources MainWindow::functorSources() const
{
    FunctorSources sources = FunctorSources::standIn();
    sources.tools = toolsAvailable();
    sources.mesures = mesuresAvailable();
    sources.annotations = annotationsAvailable();
    sources.itemNamesInv = getTools_NamesInvRef();
    return sources;
}
