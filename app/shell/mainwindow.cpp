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
#include "commonparams.h"
#include "config/adminpassworddialog.h"
#include "config/configfiles.h"
#include "config/functorsdialog.h"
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
#include "processingfactory.h"
#include "programfolders.h"
#include "safesave.h"
#include "systeminfo.h"
#include "systemnotifier.h"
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

MainWindow *theMainWindow = nullptr;

// The guide is written in English; its folder serves every language without documents of its own.
static const char englishHelp[] = "HelpDOC_en";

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

    m_userSettings.passwordList.clear();
    m_userSettings.userName = UserFolders::userName();
    m_userSettings.langExt = UserSettings::languageOf(language);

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
    StartupPhases::mark("login");

    auto *splash = new QSplashScreen(QPixmap());
    splash->setPixmap(QPixmap(QStringLiteral(":/logoBX.png")));
    splash->show();

    // Camera plug-ins (with their modules and translations) load after the first paint or at
    // their first use; a loader made beforehand, as tests make one, is taken at once.
    m_pluginLanguage = m_userSettings.langExt;
    m_pluginUser = user.isEmpty() ? QString() : m_userSettings.userName;
    const bool pluginsGiven = VideoPluginLoader::existingInstance() != nullptr;
    if (pluginsGiven)
        m_config->loadPluginTranslators(m_pluginLanguage, m_pluginUser);

    createWorkingFolders();
    StartupPhases::mark("folders");

    InitToolsNames();
    InitProcessingNames();
    processingSetUserName(m_userSettings.userName);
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
    initFileDialogSidebar();
    m_userSettings.precisionNumber = Calibration::boundedPrecision(m_userSettings.precisionNumber);
    globalCalibration->precisionNumber = m_userSettings.precisionNumber;

    StartupPhases::mark("style");

    createViewAndScene();
    StartupPhases::mark("view and scene");
    createActions();
    createMenus();
    StartupPhases::mark("actions and menus");
    createToolBarDock();
    StartupPhases::mark("tool bar dock");
    connectSignals();
    createSystemNotifier();
    m_config->applyShortcuts();
    updateRecentFileActions();
    StartupPhases::mark("signals, notifier, shortcuts");

    if (tableview *table = resultsTable()) {
        table->setCSVchar(m_userSettings.CSVchar);
        table->setReportModel(m_userSettings.reportModel);
    }
    QColor crossHair = m_userSettings.CrossHairColor;
    m_scene->SetCrossHair(m_userSettings.CrossHair != 0, crossHair);

    settleLogin();
    StartupPhases::mark("login settled");

    restoreLineStyle();

    const int width = qMax(1, int(globalCalibration->cameraState.imageWidth));
    const int height = qMax(1, int(globalCalibration->cameraState.imageHeight));
    m_scene->setPlainUnderlay(QSize(width, height), QColor(255, 255, 255));
    m_scene->SetGridUpdateSize(m_userSettings.GridX, m_userSettings.GridY, 1.0);
    m_mainView->resetScale();
    if (m_alternateViewWindow)
        m_alternateViewWindow->resetScale();

    // An unattended start tells what the calibration files say instead of showing it.
    std::optional<OperatorMessagesAsNotes> calibrationNotes;
    if (m_unattended)
        calibrationNotes.emplace([this](const OperatorQuestion &message) {
            QString text = message.text;
            addStartupNote(message.title + QStringLiteral(": ") + text.replace(QLatin1Char('\n'), QLatin1Char(' ')));
        });
    // The shared default calibration is written only when missing: it may hold a real calibration.
    if (!settingsLoaded && !globalCalibration->operationName.contains(QLatin1Char('/'))) {
        QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/')
            + globalCalibration->operationName + QStringLiteral(".cal");
        // The menus were built before the file existed.
        if (!QFileInfo::exists(path) && globalCalibration->saveCalibration(path))
            calibMenuUpdate();
    }

    // Read whatever its name: a calibration saved under the built-in default's name is a real one.
    // The decimals stay the user's, as the configuration last set them.
    if (!m_userSettings.CALIB.isEmpty()) {
        QAction action(m_userSettings.CALIB + QStringLiteral(".cal"), nullptr);
        calibrationAction(&action);
        if (globalCalibration->precisionNumber != m_userSettings.precisionNumber) {
            globalCalibration->precisionNumber = m_userSettings.precisionNumber;
            m_scene->SceneSetCalibration();
        }
    }
    calibrationNotes.reset();
    if (pluginsGiven) {
        m_cameraPluginsLoaded = true;
        if (m_unattended)
            quietPluginQuestions(true);
    } else {
        connect(new FirstPaintWatch(this), &FirstPaintWatch::painted, this,
                [this] { QTimer::singleShot(0, this, &MainWindow::ensureCameraPlugins); });
    }
    if (!m_userSettings.VIDEO.isEmpty()) {
        m_statusMessageLabel->setText(QStringLiteral("AutoInstall : ") + m_userSettings.VIDEO);
        QAction action(m_userSettings.VIDEO, nullptr);
        videoAction(&action);
    }
    processingfromXML(m_userSettings.userName);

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
    StartupPhases::mark("window built");
}

MainWindow::~MainWindow()
{
    if (m_unattended)
        quietPluginQuestions(false);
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
    m_administratorCheck = {};
    m_passwordTyped = false;
    if (!LoginPasswords::anyUsable(entries)) {
        // The password file is there but opens nothing: said at every start until it is mended.
        addStartupNote(tr("User mode only: the password file %1 holds no valid entry; the administrator sets a "
                          "password again with \"Optrix --set-admin-password\"")
                           .arg(QDir::toNativeSeparators(LoginPasswords::fileName())));
        return;
    }
    // An empty password is the plain user login, never the administrator's (none can be set):
    // no key is derived, which on a single core would hold the start up by a good part.
    if (password.isEmpty())
        return;
    // The key derivation takes a good part of a start: it runs beside the window's construction,
    // and the first reader of the mode waits for it.
    m_administratorCheck = std::async(std::launch::async, [typed = password.toLower(), stored = entries.first()] {
        return LoginPasswords::matches(typed, stored);
    });
    // A typed password that opens nothing more is said, in the place of the login among the
    // start-up notes; an empty one is the plain user login.
    m_passwordTyped = !password.isEmpty();
    m_loginNoteAt = m_startupNotes.size();
}

int MainWindow::applicationMode() const
{
    if (m_administratorCheck.valid() && m_administratorCheck.get())
        m_applicationMode = 3;
    return m_applicationMode;
}

void MainWindow::settleLogin()
{
    const int mode = applicationMode();
    setCommonParams(QString::fromLatin1(CommonParamsKey::AppMode), mode);
    m_adminPasswordAct->setVisible(mode == 3);
    m_modeText = mode == 3 ? tr(" Administrator Mode ") : tr(" User Mode ");
    if (!m_passwordTyped || mode == 3)
        return;
    m_passwordTyped = false;
    const QString shown = m_startupNotes.isEmpty() ? tr("Help") : m_startupNotes.join(QStringLiteral("; "));
    m_startupNotes.insert(qBound(qsizetype(0), m_loginNoteAt, m_startupNotes.size()),
                          tr("User mode opened: the password is not the administrator's"));
    // Unless something newer is shown already.
    if (m_statusMessageLabel && m_statusMessageLabel->text() == shown)
        showStatus(m_startupNotes.join(QStringLiteral("; ")));
}

void MainWindow::changeAdminPassword()
{
    if (applicationMode() != 3)
        return;
    AdminPasswordDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        showStatus(tr("Administrator password changed"));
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

    auto tell = [&](const QString &title) {
        const QString text = tr("Folder created as empty");
        // An unattended start must not wait for anyone: the note goes to standard error and,
        // once it exists, to the status bar.
        if (m_unattended) {
            addStartupNote(title + QStringLiteral(": ") + text);
            return;
        }
        askOperator({QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton});
    };
    // The stamp's folder in the data root, when missing or empty, takes the pictures shipped
    // beside the program; only with nothing to take is it made empty.
    const QString smileys = ProgramFolders::path(QStringLiteral("Smileys"));
    if (!fillPictureFolder(smileys, ProgramFolders::programFolder() + QStringLiteral("/Smileys"))
        && !QFileInfo::exists(smileys)) {
        dir.mkpath(smileys);
        tell(tr("Smiley"));
    }
    // A language without documents of its own is helped by the English guide, so that one is
    // kept up to date as well. The help folder is said to be empty only when Help has nothing to list.
    const QString help = QDir::fromNativeSeparators(m_userSettings.helpPath);
    const bool helpWasThere = QFileInfo::exists(help);
    refreshShippedDocuments(help, ProgramFolders::programFolder() + QLatin1Char('/') + QFileInfo(help).fileName());
    if (QFileInfo(help).fileName() != QLatin1String(englishHelp) && helpDocuments(help).isEmpty())
        refreshShippedDocuments(ProgramFolders::path(QLatin1String(englishHelp)),
                                ProgramFolders::programPath(QLatin1String(englishHelp)));
    dir.mkpath(help);
    if (!helpWasThere && helpDocuments(helpFolder()).isEmpty())
        tell(tr("Documentation"));
    dir.mkpath(ProgramFolders::path(QStringLiteral("Translations")));
}

QStringList MainWindow::helpDocuments(const QString &folder)
{
    return listFilesWithSuffix({folder}, QStringLiteral("pdf"), false);
}

QString MainWindow::helpFolder() const
{
    const QString own = QDir::fromNativeSeparators(m_userSettings.helpPath);
    const QString english = ProgramFolders::path(QLatin1String(englishHelp));
    if (helpDocuments(own).isEmpty() && !helpDocuments(english).isEmpty())
        return english;
    return own;
}

bool MainWindow::fillPictureFolder(const QString &target, const QString &source)
{
    const QDir from(source);
    QDir to(target);
    if (QDir::cleanPath(from.absolutePath()) == QDir::cleanPath(to.absolutePath()))
        return false;
    if (to.exists() && !to.isEmpty(QDir::Files | QDir::NoDotAndDotDot))
        return true;
    const QFileInfoList pictures = from.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    if (pictures.isEmpty() || !QDir().mkpath(target))
        return false;
    bool any = false;
    for (const QFileInfo &picture : pictures)
        any = copyShippedFile(picture, to.filePath(picture.fileName()), tr("Smiley")) || any;
    return any;
}

void MainWindow::refreshShippedDocuments(const QString &target, const QString &source)
{
    const QDir from(source);
    if (QDir::cleanPath(from.absolutePath()) == QDir::cleanPath(QDir(target).absolutePath()))
        return;
    const QFileInfoList documents =
        from.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Readable, QDir::Name);
    if (documents.isEmpty() || !QDir().mkpath(target))
        return;
    for (const QFileInfo &document : documents) {
        const QFileInfo copy(target + QLatin1Char('/') + document.fileName());
        if (copy.exists() && copy.size() == document.size() && copy.lastModified() >= document.lastModified())
            continue;
        copyShippedFile(document, copy.filePath(), tr("Documentation"));
    }
}

bool MainWindow::copyShippedFile(const QFileInfo &source, const QString &target, const QString &title)
{
    QFile file(source.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly) && SafeSave::writeFile(target, file.readAll()))
        return true;
    addStartupNote(title + QStringLiteral(": ") + tr("%1 could not be copied").arg(source.fileName()));
    return false;
}

void MainWindow::publishCommonParams()
{
    auto publish = [](const char *key, const QVariant &value) { setCommonParams(QString::fromLatin1(key), value); };
    // The mode follows once the login is settled.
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
    // The files hold the operator's last choice; a value the pickers do not offer reads as 1.
    const int width = LineStyleFiles::readWidth();
    const int dash = LineStyleFiles::readDashStyle();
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

namespace {

// One fixed action: its key names it in the shortcut groups and in the action map.
struct FixedAction
{
    const char *key;
    const char *text;
    const char *tip;
    const char *icon;
};

// Creation order; the five recent-document actions come after "SaveDoc".
const FixedAction fixedActionsBeforeRecent[] = {
    {"Exit", QT_TRANSLATE_NOOP("MainWindow", "Exit"), QT_TRANSLATE_NOOP("MainWindow", "Exit the application"), ":/exit.png"},
    {"About", QT_TRANSLATE_NOOP("MainWindow", "About"), QT_TRANSLATE_NOOP("MainWindow", "About"), ":/info.png"},
    {"ReadDoc", QT_TRANSLATE_NOOP("MainWindow", "Read Doc"), QT_TRANSLATE_NOOP("MainWindow", "Read Doc"), ":/fileopen.png"},
    {"GUIReadDoc", QT_TRANSLATE_NOOP("MainWindow", "GUI Read Doc"), QT_TRANSLATE_NOOP("MainWindow", "GUI Read Doc"), ":/fileopen.png"},
    {"GUIReadDXF", QT_TRANSLATE_NOOP("MainWindow", "GUI Read DXF"), QT_TRANSLATE_NOOP("MainWindow", "GUI Read DXF"), ":/fileopen.png"},
    {"GUIImportDoc", QT_TRANSLATE_NOOP("MainWindow", "GUI Import Doc"), QT_TRANSLATE_NOOP("MainWindow", "GUI Import Doc"), ":/fileopen.png"},
    {"ImportDoc", QT_TRANSLATE_NOOP("MainWindow", "Import Doc"), QT_TRANSLATE_NOOP("MainWindow", "Import Doc"), ":/fileopen.png"},
    {"SaveDoc", QT_TRANSLATE_NOOP("MainWindow", "Save Doc"), QT_TRANSLATE_NOOP("MainWindow", "Save Doc"), ":/doc.png"},
};

const FixedAction fixedActionsAfterRecent[] = {
    {"SaveImage", QT_TRANSLATE_NOOP("MainWindow", "Instant Image"), QT_TRANSLATE_NOOP("MainWindow", "Instant Image"), ":/image_save.png"},
    {"SaveExImage", QT_TRANSLATE_NOOP("MainWindow", "Save Image"), QT_TRANSLATE_NOOP("MainWindow", "Save Image"), ":/image_save.png"},
    {"SaveDXF", QT_TRANSLATE_NOOP("MainWindow", "Save DXF"), QT_TRANSLATE_NOOP("MainWindow", "Save DXF"), ":/image.png"},
    {"SaveExPDF", QT_TRANSLATE_NOOP("MainWindow", "Save PDF"), QT_TRANSLATE_NOOP("MainWindow", "Save PDF"), ":/pdf.png"},
    {"CSV", QT_TRANSLATE_NOOP("MainWindow", "Export CSV"), QT_TRANSLATE_NOOP("MainWindow", "Export CSV"), ":/spreadsheet.png"},
    {"XLS", QT_TRANSLATE_NOOP("MainWindow", "Export XLS"), QT_TRANSLATE_NOOP("MainWindow", "Export XLS"), ":/spreadsheet.png"},
    {"PrintExDoc", QT_TRANSLATE_NOOP("MainWindow", "Print Doc"), QT_TRANSLATE_NOOP("MainWindow", "Print Doc"), ":/fileprint.png"},
    {"DialogCalibration", QT_TRANSLATE_NOOP("MainWindow", "dialogCalibration"), QT_TRANSLATE_NOOP("MainWindow", "dialogCalibration"), ":/calibration.png"},
    {"TableView", QT_TRANSLATE_NOOP("MainWindow", "table View"), QT_TRANSLATE_NOOP("MainWindow", "table View"), ":/spreadsheet.png"},
    {"AlternateView", QT_TRANSLATE_NOOP("MainWindow", "alternate View"), QT_TRANSLATE_NOOP("MainWindow", "alternate View"), ":/vcard.png"},
    {"MM-Fullscreen", QT_TRANSLATE_NOOP("MainWindow", "MM-Fullscreen"), QT_TRANSLATE_NOOP("MainWindow", "2nd Monitor Fullscreen"), ":/visible.png"},
    {"V-Workshop", QT_TRANSLATE_NOOP("MainWindow", "V-Workshop"), QT_TRANSLATE_NOOP("MainWindow", "Virtual Workshop"), ":/vworkshop.png"},
    {"FullScale", QT_TRANSLATE_NOOP("MainWindow", "FullScale"), QT_TRANSLATE_NOOP("MainWindow", "FullScale"), ":/fullscale.png"},
    {"FitScale", QT_TRANSLATE_NOOP("MainWindow", "FitScale"), QT_TRANSLATE_NOOP("MainWindow", "FitScale"), ":/fitscale.png"},
    {"ZoomPlus", QT_TRANSLATE_NOOP("MainWindow", "Zoom+"), QT_TRANSLATE_NOOP("MainWindow", "Zoom+"), ":/zoomplus.png"},
    {"ZoomMinus", QT_TRANSLATE_NOOP("MainWindow", "Zoom-"), QT_TRANSLATE_NOOP("MainWindow", "Zoom-"), ":/zoomminus.png"},
    {"ToolBarSH", QT_TRANSLATE_NOOP("MainWindow", "ToolBar Show/Hide"), QT_TRANSLATE_NOOP("MainWindow", "ToolBar Show/Hide"), ":/visible.png"},
    {"ToolBarFloat", QT_TRANSLATE_NOOP("MainWindow", "ToolBar Float/Fixed"), QT_TRANSLATE_NOOP("MainWindow", "ToolBar Float/Fixed"), ":/attach.png"},
    {"Config", QT_TRANSLATE_NOOP("MainWindow", "Config"), QT_TRANSLATE_NOOP("MainWindow", "Configuration"), ":/settings.png"},
    {"Shortcuts", QT_TRANSLATE_NOOP("MainWindow", "Shortcuts"), QT_TRANSLATE_NOOP("MainWindow", "Shortcuts"), ":/shortcuts.png"},
    {"Functors", QT_TRANSLATE_NOOP("MainWindow", "Functors"), QT_TRANSLATE_NOOP("MainWindow", "Functors"), ":/info.png"},
    {"ToolBars", QT_TRANSLATE_NOOP("MainWindow", "ToolBars"), QT_TRANSLATE_NOOP("MainWindow", "ToolBars"), ":/info.png"},
    {"Components", QT_TRANSLATE_NOOP("MainWindow", "Video_Interfaces"), QT_TRANSLATE_NOOP("MainWindow", "Video_Interfaces"), ":/info.png"},
    {"Email", QT_TRANSLATE_NOOP("MainWindow", "eMail"), QT_TRANSLATE_NOOP("MainWindow", "eMail"), ":/bug.png"},
    {"ResetSelection", QT_TRANSLATE_NOOP("MainWindow", "Reset Selection"), QT_TRANSLATE_NOOP("MainWindow", "Reset Selection"), nullptr},
    {"Duplicate", QT_TRANSLATE_NOOP("MainWindow", "Duplicate"), QT_TRANSLATE_NOOP("MainWindow", "Duplicate"), nullptr},
    {"Template", QT_TRANSLATE_NOOP("MainWindow", "Create Template"), QT_TRANSLATE_NOOP("MainWindow", "Create Template"), nullptr},
    {"TemplateArea", QT_TRANSLATE_NOOP("MainWindow", "Create ShapeArea Template"), QT_TRANSLATE_NOOP("MainWindow", "Create ShapeArea Template"), nullptr},
    {"AsDXF", QT_TRANSLATE_NOOP("MainWindow", "ShapeArea-Template to DXF"), QT_TRANSLATE_NOOP("MainWindow", "ShapeArea-Template to DXF"), nullptr},
    {"Undelete", QT_TRANSLATE_NOOP("MainWindow", "Undelete Delete"), QT_TRANSLATE_NOOP("MainWindow", "Undelete Delete"), nullptr},
    {"ClearTools", QT_TRANSLATE_NOOP("MainWindow", "Clear Tools"), QT_TRANSLATE_NOOP("MainWindow", "Clear Tools"), nullptr},
    {"ClearConstructors", QT_TRANSLATE_NOOP("MainWindow", "Clear Constructors"), QT_TRANSLATE_NOOP("MainWindow", "Clear Constructors"), nullptr},
    {"ClearNotes", QT_TRANSLATE_NOOP("MainWindow", "Clear Notes"), QT_TRANSLATE_NOOP("MainWindow", "Clear Notes"), nullptr},
    {"SelectAll", QT_TRANSLATE_NOOP("MainWindow", "Select All"), QT_TRANSLATE_NOOP("MainWindow", "Select All"), nullptr},
    {"SelectTools", QT_TRANSLATE_NOOP("MainWindow", "Select Tools"), QT_TRANSLATE_NOOP("MainWindow", "Select Tools"), nullptr},
    {"SelectPoints", QT_TRANSLATE_NOOP("MainWindow", "Select Points"), QT_TRANSLATE_NOOP("MainWindow", "Select Points"), nullptr},
    {"SelectGenPoints", QT_TRANSLATE_NOOP("MainWindow", "Select GenPoints"), QT_TRANSLATE_NOOP("MainWindow", "Select GeneratedPoints"), nullptr},
    {"SelectNotes", QT_TRANSLATE_NOOP("MainWindow", "Select Notes"), QT_TRANSLATE_NOOP("MainWindow", "Select Notes"), nullptr},
    {"SelectMesures", QT_TRANSLATE_NOOP("MainWindow", "Select Mesures"), QT_TRANSLATE_NOOP("MainWindow", "Select Mesures"), nullptr},
    {"CreateNotes", QT_TRANSLATE_NOOP("MainWindow", "Create Notes"), QT_TRANSLATE_NOOP("MainWindow", "Create Notes"), nullptr},
    {"TextHS", QT_TRANSLATE_NOOP("MainWindow", "Show/Hide Text"), QT_TRANSLATE_NOOP("MainWindow", "Show/Hide Text"), nullptr},
};

// Menu entries of the calibration menu that are commands, not files.
enum CalibrationCommand { CalibrationRescan = 1, CalibrationDelete = 2 };

// Two addresses, as the mail program expects them, separated by ';'.
const char supportMail[] = "mailto:support@corvane.example;service@corvane.example";

} // namespace

void MainWindow::createActions()
{
    auto make = [this](const FixedAction &fixed) {
        auto *action = new QAction(tr(fixed.text), this);
        action->setStatusTip(tr(fixed.tip));
        if (fixed.icon)
            action->setIcon(QIcon(QString::fromLatin1(fixed.icon)));
        m_shortcutActions.insert(QString::fromLatin1(fixed.key), action);
        return action;
    };
    for (const FixedAction &fixed : fixedActionsBeforeRecent)
        make(fixed);
    for (QAction *&recent : m_recentFileActions) {
        recent = new QAction(this);
        recent->setVisible(false);
    }
    for (const FixedAction &fixed : fixedActionsAfterRecent)
        make(fixed);
    m_exitAct = m_shortcutActions.value(QStringLiteral("Exit"));
    m_toolBarShowAct = m_shortcutActions.value(QStringLiteral("ToolBarSH"));
    m_toolBarFloatAct = m_shortcutActions.value(QStringLiteral("ToolBarFloat"));
    m_shortcutActions.value(QStringLiteral("SaveDXF"))->setEnabled(false);
    m_shortcutActions.value(QStringLiteral("AsDXF"))->setEnabled(false);

    m_englishAct = new QAction(QStringLiteral("English"), this);
    m_englishAct->setIcon(QIcon(QStringLiteral(":/en.png")));
    m_englishAct->setData(QStringLiteral("en"));
    // The shipped languages first, then those an operator added to the data root's folder.
    m_languageList.clear();
    QStringList earlierFolders;
    for (const QString &folder : translationFolders()) {
        QStringList kept;
        QString lastKept;
        for (const QString &code : translationLanguages(folder)) {
            const QLocale locale(code);
            const QString two = locale.name().left(2);
            if (two == lastKept || two == QLatin1String("en") || earlierFolders.contains(two))
                continue;
            lastKept = two;
            kept << two;
            auto *action = new QAction(locale.nativeLanguageName(), this);
            const QString flag = folder + QLatin1Char('/') + two + QStringLiteral(".png");
            if (QFileInfo::exists(flag))
                action->setIcon(QIcon(flag));
            action->setData(two);
            m_languageList.append(action);
        }
        earlierFolders << kept;
    }
    m_shortcutActions.value(QStringLiteral("Email"))->setEnabled(false);
}

void MainWindow::createMenus()
{
    auto act = [this](const char *key) { return m_shortcutActions.value(QString::fromLatin1(key)); };

    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_fileMenu->addAction(act("About"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("ReadDoc"));
    m_fileMenu->addAction(act("ImportDoc"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("GUIReadDoc"));
    m_fileMenu->addAction(act("GUIImportDoc"));
    m_fileMenu->addAction(act("GUIReadDXF"));
    m_fileMenu->addSeparator();
    for (const char *key : {"SaveDoc", "SaveExImage", "SaveImage", "SaveExPDF", "PrintExDoc"})
        m_fileMenu->addAction(act(key));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("CSV"));
    m_fileMenu->addAction(act("XLS"));
    m_fileMenu->addSeparator();
    for (const char *key : {"TableView", "AlternateView", "MM-Fullscreen", "V-Workshop"})
        m_fileMenu->addAction(act(key));
    m_fileMenu->addSeparator();
    for (QAction *recent : m_recentFileActions)
        m_fileMenu->addAction(recent);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAct);

    m_videoDeviceMenu = menuBar()->addMenu(tr("Video Device"));
    fillVideoDeviceMenu();
    // Opened before the plug-ins have come: they come now, and the menu lists them.
    connect(m_videoDeviceMenu, &QMenu::aboutToShow, this, &MainWindow::ensureCameraPlugins);

    m_videoCommandMenu = menuBar()->addMenu(tr("Video Command"));
    m_videoCommandMenu->addAction(tr("none"));

    m_calibrationMenu = menuBar()->addMenu(tr("Calibration"));
    calibMenuUpdate();

    m_selectionMenu = menuBar()->addMenu(tr("Selection"));
    m_selectionMenu->addAction(act("ResetSelection"));
    m_selectionMenu->addAction(act("SelectAll"));
    m_selectSubMenu = new QMenu(m_selectionMenu);
    m_selectSubMenu->setTitle(tr("Select"));
    for (const char *key : {"SelectTools", "SelectPoints", "SelectGenPoints", "SelectNotes", "SelectMesures"})
        m_selectSubMenu->addAction(act(key));
    m_selectSubMenu->addSeparator();
    for (const char *key : {"ClearTools", "ClearConstructors", "ClearNotes"})
        m_selectSubMenu->addAction(act(key));
    m_selectionMenu->addMenu(m_selectSubMenu);
    m_selectionMenu->addSeparator();
    m_selectionMenu->addAction(act("Duplicate"));
    m_selectionMenu->addSeparator();
    for (const char *key : {"Template", "TemplateArea", "AsDXF"})
        m_selectionMenu->addAction(act(key));
    m_selectionMenu->addSeparator();
    m_selectionMenu->addAction(act("Undelete"));
    m_selectionMenu->addSeparator();
    m_selectionMenu->addAction(act("TextHS"));
    m_selectionMenu->addAction(act("CreateNotes"));
    m_alignNotesMenu = new QMenu(m_selectionMenu);
    m_alignNotesMenu->setTitle(tr("Align Notes"));
    const char *const alignments[] = {QT_TR_NOOP("Reset"), QT_TR_NOOP("Left"), QT_TR_NOOP("Right"),
                                      QT_TR_NOOP("Center"), QT_TR_NOOP("ParentCenter")};
    for (int i = 0; i < 5; ++i)
        m_alignNotesMenu->addAction(tr(alignments[i]))->setData(i);
    m_alignNotesMenu->addSeparator();
    m_alignNotesMenu->addAction(QStringLiteral("Reset Centroid Text"));
    m_selectionMenu->addMenu(m_alignNotesMenu);

    m_displayMenu = menuBar()->addMenu(tr("Display"));
    for (const char *key : {"FullScale", "FitScale"})
        m_displayMenu->addAction(act(key));
    m_displayMenu->addSeparator();
    for (const char *key : {"ZoomPlus", "ZoomMinus"})
        m_displayMenu->addAction(act(key));
    m_displayMenu->addSeparator();
    m_displayMenu->addAction(m_toolBarShowAct);
    m_displayMenu->addAction(m_toolBarFloatAct);
    m_displayMenu->addSeparator();
    for (const char *key : {"AlternateView", "MM-Fullscreen", "V-Workshop"})
        m_displayMenu->addAction(act(key));
    m_displayMenu->addSeparator();

    m_utilsMenu = menuBar()->addMenu(tr("Utils"));
    m_utilsMenu->addAction(act("Config"));
    m_adminPasswordAct = new QAction(tr("Administrator Password..."), this);
    m_adminPasswordAct->setObjectName(QStringLiteral("adminPasswordAction"));
    m_adminPasswordAct->setStatusTip(tr("Change the administrator password"));
    m_adminPasswordAct->setVisible(false); // until the login is settled
    connect(m_adminPasswordAct, &QAction::triggered, this, &MainWindow::changeAdminPassword);
    m_utilsMenu->addAction(m_adminPasswordAct);
    for (const char *key : {"Shortcuts", "Functors", "ToolBars", "Components"})
        m_utilsMenu->addAction(act(key));
    m_utilsMenu->addSeparator();
    m_helpMenu = new QMenu(m_utilsMenu);
    m_helpMenu->setTitle(tr("Help"));
    m_utilsMenu->addMenu(m_helpMenu);
    helpPdfMenuUpdate();
    m_utilsMenu->addSeparator();
    m_languageMenu = new QMenu(m_utilsMenu);
    m_languageMenu->setTitle(tr("Language"));
    m_languageMenu->addAction(m_englishAct);
    m_languageMenu->addActions(m_languageList);
    m_utilsMenu->addMenu(m_languageMenu);

}

void MainWindow::createToolBarDock()
{
    m_processBar = new ToolBarProcess(this, 0, m_mainView, m_scene, m_processHost.get());
    m_calibBar = new ToolBarCalib(this, 1, m_mainView, m_scene, m_processHost.get());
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
    if (m_imagesBar)
        m_imagesBar->folders += m_userSettings.dirList;
    addPage(m_wShadeBar, m_userSettings.BarWShed, tr("WShed"));
    addPage(m_multiFocusBar, m_userSettings.BarMultifocus, tr("MFocus"));
    addPage(m_hardnessBar, m_userSettings.BarHardness, tr("Hardness"));

    connectPluginsToOptionalPanels();

    if (m_imagesBar) {
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_imagesBar, &ToolbarImages::tabSelectionChanged);
        connect(this, &MainWindow::fileSaved, m_imagesBar, &ToolbarImages::_fileSaved);
    }
    if (m_multiFocusBar)
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_multiFocusBar, &ToolBarMultiFocus::tabSelectionChanged);
    if (m_wShadeBar) {
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_wShadeBar, &ToolBarWShade::tabSelectionChanged);
        ToolBarWShade *w = m_wShadeBar;
        connect(w->toolButtonGRID, SIGNAL(pressed()), m_processBar, SLOT(opGrid()));
        connect(w->toolButtonEXCEL, SIGNAL(pressed()), m_processBar, SLOT(opExcel()));
        connect(w->toolButtonCROSSHAIR, &QToolButton::pressed, m_processBar, &ToolBarProcess::opCrossHair);
        connect(w->toolButtonALTERNATEVIEW, &QToolButton::pressed, this, &MainWindow::AlternateView);
        connect(w->toolButtonTOGGLESTATE, &QToolButton::pressed, this, &MainWindow::statusBarONOFF);
        connect(w->toolButtonFULLSCALE, &QToolButton::pressed, m_mainView, &GraphicsView::resetScale);
        connect(w->toolButtonFIT, &QToolButton::pressed, m_mainView, &GraphicsView::fitScale);
        // Right clicks open the tools page's slider pop-up.
        w->setContextMenuTarget(m_processBar);
    }
    if (m_hardnessBar) {
        connect(m_cameraDock, &OxDockWidget::currentChanged, m_hardnessBar, &ToolBarHardness::tabSelectionChanged);
        // The hardness page's view shortcuts are the tools page's and the window's commands.
        ToolBarHardness *h = m_hardnessBar;
        // The tools page keeps these two slots to itself: reached by name.
        connect(h->toolButtonGRID, SIGNAL(pressed()), m_processBar, SLOT(opGrid()));
        connect(h->toolButtonEXCEL, SIGNAL(pressed()), m_processBar, SLOT(opExcel()));
        connect(h->toolButtonCROSSHAIR, &QToolButton::pressed, m_processBar, &ToolBarProcess::opCrossHair);
        connect(h->toolButtonALTERNATEVIEW, &QToolButton::pressed, this, &MainWindow::AlternateView);
        connect(h->toolButtonTOGGLESTATE, &QToolButton::pressed, this, &MainWindow::statusBarONOFF);
        connect(h->toolButtonFULLSCALE, &QToolButton::pressed, m_mainView, &GraphicsView::resetScale);
        connect(h->toolButtonFIT, &QToolButton::pressed, m_mainView, &GraphicsView::fitScale);
    }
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
    auto act = [this](const char *key) { return m_shortcutActions.value(QString::fromLatin1(key)); };

    connect(m_exitAct, &QAction::triggered, this, &MainWindow::closeApp);
    connect(act("About"), &QAction::triggered, this, &MainWindow::about);
    connect(act("Email"), &QAction::triggered, this, &MainWindow::emailToSupport);
    connect(act("Functors"), &QAction::triggered, this, &MainWindow::FunctorsApp);
    connect(act("Config"), &QAction::triggered, this, &MainWindow::ConfigApp);
    connect(act("Shortcuts"), &QAction::triggered, this, &MainWindow::ShortcutsApp);
    connect(act("ToolBars"), &QAction::triggered, this, &MainWindow::ToolbarsApp);
    connect(act("Components"), &QAction::triggered, this, &MainWindow::ComponentsApp);
    connect(m_languageMenu, &QMenu::triggered, this, &MainWindow::languageSupport);
    connect(act("ReadDoc"), &QAction::triggered, this, &MainWindow::opReadDoc);
    connect(act("ImportDoc"), &QAction::triggered, this, qOverload<>(&MainWindow::importDoc));
    connect(act("SaveDoc"), &QAction::triggered, this, &MainWindow::opSaveDoc);
    connect(act("SaveExImage"), &QAction::triggered, this, &MainWindow::saveImage_Ex);
    // Both stay disabled as the menus make them; the export is reached through the slots.
    connect(act("GUIReadDXF"), &QAction::triggered, this, &MainWindow::guiDXFdialog);
    connect(act("GUIReadDoc"), &QAction::triggered, this, &MainWindow::guiCVNdialog);
    connect(act("GUIImportDoc"), &QAction::triggered, this, &MainWindow::guiCVNdialogImport);
    connect(act("SaveDXF"), &QAction::triggered, this, &MainWindow::generateDxfEx);
    connect(act("AsDXF"), &QAction::triggered, this, &MainWindow::generateDxf);
    for (QAction *recent : m_recentFileActions)
        connect(recent, &QAction::triggered, this, &MainWindow::openRecentDoc);
    // Queued, so the drop is over before a question or dialog comes up.
    connect(m_mainView, &GraphicsView::fileDropped, this, &MainWindow::readDoc, Qt::QueuedConnection);
    connect(act("SaveExPDF"), &QAction::triggered, this, &MainWindow::savePDF_Ex);
    connect(act("PrintExDoc"), &QAction::triggered, this, &MainWindow::printDoc_Ex);
    connect(act("SaveImage"), &QAction::triggered, this, qOverload<>(&MainWindow::opInstantSaveImage));
    connect(act("DialogCalibration"), &QAction::triggered, this, &MainWindow::dialogCalibration);
    connect(act("TableView"), &QAction::triggered, this, &MainWindow::tableView);
    connect(act("AlternateView"), &QAction::triggered, this, &MainWindow::AlternateView);
    connect(act("MM-Fullscreen"), &QAction::triggered, this, &MainWindow::secondDisplay);
    connect(act("V-Workshop"), &QAction::triggered, this, &MainWindow::virtualWorkshop);
    connect(m_toolBarShowAct, &QAction::triggered, this, &MainWindow::toolBarShowONOFF);
    connect(m_toolBarFloatAct, &QAction::triggered, this, &MainWindow::toolBarFloatONOFF);
    connect(m_toolBarDock, &QDockWidget::dockLocationChanged, this, &MainWindow::DockLocationChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, this, &MainWindow::tabSelectionChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, m_processBar, &ToolBarProcess::tabSelectionChanged);
    connect(m_cameraDock, &OxDockWidget::currentChanged, m_calibBar, &ToolBarCalib::tabSelectionChanged);
    connect(m_alignNotesMenu, &QMenu::triggered, this, &MainWindow::doAnnotationMenu);
    connect(m_helpMenu, &QMenu::triggered, this, &MainWindow::helpPdfMenuApp);
    connect(m_calibrationMenu, &QMenu::triggered, this, &MainWindow::calibrationAction);
    tableview *table = resultsTable();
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

// ---- menus and small window slots -----------------------------------------------------------------

void MainWindow::createMenuBars(QStringList commands)
{
    if (!m_videoCommandMenu)
        return;
    m_videoCommandMenu->clear();
    if (commands.isEmpty()) {
        m_videoCommandMenu->addAction(tr("none"));
        return;
    }
    for (const QString &command : commands) {
        if (command == QLatin1String("SEPARATOR"))
            m_videoCommandMenu->addSeparator();
        else
            m_videoCommandMenu->addAction(new QAction(command, this));
    }
}

void MainWindow::doAnnotationMenu(QAction *action)
{
    if (!action || !m_scene)
        return;
    // By the entry's data, not its text: a translation of "Reset" must still reset.
    bool isNumber = false;
    const int value = action->data().toInt(&isNumber);
    if (!isNumber || value == 0) {
        m_scene->setCentroidTextAlignment(GroupAlignTextsUnder);
        return;
    }
    m_scene->setAlignment(QStringLiteral("eTextItem"), typGroupAlignment(value));
}

void MainWindow::opUIMenuFile(bool enabled, long)
{
    if (m_fileMenu)
        m_fileMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuSelect(bool enabled, long)
{
    if (m_selectionMenu)
        m_selectionMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuDisplay(bool enabled, long)
{
    if (m_displayMenu)
        m_displayMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuUtils(bool enabled, long)
{
    if (m_utilsMenu)
        m_utilsMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuCalib(bool enabled, long)
{
    if (m_calibrationMenu)
        m_calibrationMenu->setEnabled(enabled);
}

void MainWindow::UpdateUI(int)
{
    if (!m_scene)
        return;
    const bool running = m_scene->videoRunning();
    const bool segmenting = m_wShadeBar && m_wShadeBar->isVisible();
    auto act = [this](const char *key) { return m_shortcutActions.value(QString::fromLatin1(key)); };
    act("ReadDoc")->setEnabled(true);
    act("GUIReadDoc")->setEnabled(!running);
    act("V-Workshop")->setEnabled(!running);
    m_exitAct->setEnabled(!running);
    if (segmenting) {
        act("ReadDoc")->setEnabled(false);
        act("GUIReadDoc")->setEnabled(false);
    }
    for (QAction *recent : m_recentFileActions)
        recent->setEnabled(!segmenting && !running);
    if (m_multiFocusBar)
        m_multiFocusBar->setEnabled(!running);
}

void MainWindow::UpdateUI()
{
    UpdateUI(0);
}

void MainWindow::processingStreamImage(void *sender, QImage *image)
{
    if (sender && image)
        m_scene->updateUnderlayImage(image, QPointF(0, 0));
}

void MainWindow::tableView()
{
    tableview *table = resultsTable();
    if (!table)
        return;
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
            if (m_secondWindow)
                secondDisplay();
            m_alternateViewWindow->show();
        }
        m_scene->setSecondViewShown(m_alternateViewWindow->isVisible());
        return;
    }
    m_alternateViewWindow = new alternateView(this, m_mainView, m_scene);
    m_alternateViewWindow->show();
    m_scene->setSecondViewShown(true);
}

void MainWindow::dialogCalibration()
{
    m_cameraDock->setCurrentIndex(1);
}

void MainWindow::openWithDesktop(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return;
    askOperator({QMessageBox::Warning, tr("Warning"),
                 tr("No program opens %1").arg(url.isLocalFile() ? url.toLocalFile() : url.toString()),
                 QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindow::helpPdfMenuUpdate()
{
    if (!m_helpMenu)
        return;
    m_helpMenu->clear();
    for (const QString &name : helpDocuments(helpFolder()))
        m_helpMenu->addAction(new QAction(name, this));
}

void MainWindow::helpPdfMenuApp(QAction *action)
{
    if (!action)
        return;
    m_currentHelpDocument = action->text();
    callPDFhelp();
}

void MainWindow::callPDFhelp()
{
    // Only a name inside the help folder is opened.
    const QString name = QFileInfo(m_currentHelpDocument).fileName();
    if (name.isEmpty())
        return;
    openWithDesktop(QUrl::fromLocalFile(helpFolder() + QLatin1Char('/') + name));
}

void MainWindow::emailToSupport()
{
    openWithDesktop(QUrl(QString::fromLatin1(supportMail)));
}

void MainWindow::FunctorsApp()
{
    askOperator({QMessageBox::Warning, tr("Functors"), tr("NATIVE NAMES are used"), QMessageBox::Ok,
                 QMessageBox::NoButton});
    functorsdialog dialog(this, m_config);
    const int result = dialog.exec();
    if (result == 1)
        askOperator({QMessageBox::Warning, tr("Functors"), tr("You need to restart application to apply changes"),
                     QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindow::languageSupport(QAction *action)
{
    if (!action)
        return;
    const QString code = action->data().toString();
    if (code == m_userSettings.langExt)
        return;
    m_userSettings.langExt = code;
    askOperator({QMessageBox::Warning, action->text(), tr("You need to restart application to apply changes"),
                 QMessageBox::Ok, QMessageBox::NoButton});
}

QSize MainWindow::sizeHint() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QMainWindow::sizeHint();
    const QSize full = screen->geometry().size();
    const int barWidth = m_processBar ? m_processBar->sizeHint().width() : 0;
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

// ---- calibration menu -------------------------------------------------------------------------------

void MainWindow::calibMenuUpdate()
{
    if (!m_calibrationMenu)
        return;
    m_calibrationMenu->clear();
    const QStringList names = listFileNames(ProgramFolders::path(QStringLiteral("Calibrations")));
    m_calibrationMenu->addAction(tr("Rescan"))->setData(int(CalibrationRescan));
    if (names.isEmpty())
        return;
    if (applicationMode() > 2) {
        m_calibrationMenu->addSeparator();
        m_calibrationMenu->addAction(tr("Delete"))->setData(int(CalibrationDelete));
    }
    m_calibrationMenu->addSeparator();
    for (const QString &name : names)
        m_calibrationMenu->addAction(new QAction(name, this));
}

void MainWindow::calibrationAction(QAction *action)
{
    if (!action || !globalCalibration)
        return;
    // Commands are told apart by their data, so a file named "Delete" is only a file.
    const int command = action->data().toInt();
    if (command == CalibrationRescan) {
        calibMenuUpdate();
        return;
    }
    if (command == CalibrationDelete) {
        if (applicationMode() > 2)
            deleteCurrentCalibrationFile();
        calibMenuUpdate();
        return;
    }
    if (action->text() == tr("Check")) {
        if (m_calibBar)
            m_calibBar->calibCheck();
        return;
    }
    const QString name = QFileInfo(action->text()).fileName();
    if (name.isEmpty())
        return;
    QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/') + name;
    static_cast<void>(globalCalibration->loadCalibration(path)); // a refused file has been reported
    m_scene->SceneSetCalibration();
    if (m_calibBar)
        m_calibBar->updateUI();
    adjustWindowTitle();
}

void MainWindow::deleteCurrentCalibrationFile()
{
    // The name comes from a loaded file: only its last component, inside the calibration folder.
    const QString name = QFileInfo(globalCalibration->operationName + QStringLiteral(".cal")).fileName();
    if (name == QLatin1String(".cal"))
        return;
    const QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        return;
    const auto answer = askOperator({QMessageBox::Question, tr("Delete"),
                                     tr("Delete the calibration file %1 ?").arg(name),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(path);
    if (!file.remove())
        askOperator({QMessageBox::Warning, tr("Delete"),
                     tr("The calibration file %1 could not be deleted: %2").arg(name, file.errorString()),
                     QMessageBox::Ok, QMessageBox::NoButton});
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

CsvReader *MainWindow::csvEditor() const
{
    return m_csvEditor;
}

void MainWindow::openCsvEditor(const QString &path, QChar delimiter)
{
    if (!m_csvEditor) {
        m_csvEditor = new CsvReader(resultsTable(), path, delimiter);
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
    if (tableview *table = resultsTable(); table && table->isVisible())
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
    m_recorderWindow = nullptr;
}

void MainWindow::CsvStopped()
{
    if (!m_csvEditor)
        return;
    disconnect(m_csvEditor, nullptr, this, nullptr);
    // The editor's own Quit slot emitted the signal and is still running.
    m_csvEditor->deleteLater();
    m_csvEditor = nullptr;
}

// ---- printing -------------------------------------------------------------------------------------

namespace {

// Qt's PDF engine reports no write error: a file is complete when it ends with its trailer.
bool pdfFileComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

} // namespace

QPrinter *MainWindow::printer()
{
    if (!m_printer) {
        m_printer = new QPrinter(QPrinter::HighResolution);
        m_printer->setPageOrientation(QPageLayout::Portrait);
        m_printer->setPageSize(QPageSize(defaultPageSize(QLocale::system().territory())));
    }
    return m_printer;
}

void MainWindow::printDoc_Ex()
{
    if (!m_scene)
        return;
    // An empty file name leaves PDF output; without any printer installed Qt keeps PDF regardless.
    printer()->setOutputFileName(QString());
    printer()->setOutputFormat(QPrinter::NativeFormat);
    printPreview();
}

void MainWindow::savePDF_Ex()
{
    if (!m_scene)
        return;
    printer()->setOutputFileName(defaultFilePath(m_userSettings.docPath, getCurrentFileName(), QStringLiteral(".pdf")));
    printer()->setOutputFormat(QPrinter::PdfFormat);
    printPreview();
}

void MainWindow::printPreview()
{
    delete m_printPreviewDialog;
    m_printPreviewDialog = new QPrintPreviewDialog(printer(), this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_printPreviewDialog->resize(screen->size().width() * 2 / 3, screen->size().height() * 2 / 3);
    m_printPreviewDialog->setWindowTitle(tr("Print/Pdf Preview"));
    connect(m_printPreviewDialog, &QPrintPreviewDialog::paintRequested, this, &MainWindow::printDocument);
    m_printPreviewDialog->setWindowModality(Qt::WindowModal);
    m_printPreviewDialog->show();
}

void MainWindow::printDocument(QPrinter *printer)
{
    tableview *table = resultsTable();
    if (!printer || !m_scene || !table)
        return;
    // The picture at the scene's own resolution, or at 300 dpi over the whole paper when the scene
    // is larger than that. The selection (frames and handgrips) stays out of the picture and is
    // given back afterwards.
    constexpr qreal pictureDpi = 300;
    const QSizeF paper = printer->pageLayout().fullRect(QPageLayout::Point).size() * (pictureDpi / 72.0);
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    // The centroid handgrips stay out as well; the labels they carry are drawn.
    QList<QGraphicsItem *> centroids;
    for (QGraphicsItem *item : m_scene->items())
        if (auto *base = qobject_cast<AbstractBaseItem *>(item->toGraphicsObject()))
            if (QGraphicsItem *centroid = base->handgripCentroid();
                centroid && !(centroid->flags() & QGraphicsItem::ItemHasNoContents)) {
                centroid->setFlag(QGraphicsItem::ItemHasNoContents, true);
                centroids << centroid;
            }
    QImage image = m_scene->getFlattenQImage(QRectF(QPointF(0, 0), paper));
    for (QGraphicsItem *centroid : std::as_const(centroids))
        centroid->setFlag(QGraphicsItem::ItemHasNoContents, false);
    for (QGraphicsItem *item : selected)
        item->setSelected(true);
    QStringList header;
    static_cast<void>(readReportHeader(header)); // a missing header file prints none
    const QString name = getCurrentFileName();
    QTextDocument *report = table->generateReport(header, name, printer, globalCalibration, &image, 0);
    if (!report)
        return;
    printer->setDocName(name);
    // The preview paints through its own engine; only a real PDF engine writes the file.
    const bool toPdfFile = printer->outputFormat() == QPrinter::PdfFormat && printer->paintEngine()
        && printer->paintEngine()->type() == QPaintEngine::Pdf;
    const QString path = printer->outputFileName();
    report->print(printer);
    if (toPdfFile && !pdfFileComplete(path))
        askOperator({QMessageBox::Warning, tr("Print/Pdf Preview"), tr("Could not write %1").arg(QDir::toNativeSeparators(path)),
                     QMessageBox::Ok, QMessageBox::NoButton});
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
    // A load still queued from the first paint must find the plug-ins' time over.
    m_cameraPluginsLoaded = true;
    if (m_videoToolBar)
        m_userSettings.videoBarArea = int(toolBarArea(m_videoToolBar));
    static_cast<void>(m_config->saveUserSettings(m_userSettings.userName));
    processingtoXML(m_userSettings.userName);
    if (m_systemNotifier) {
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
    m_activeVideo = nullptr;
    m_videoDockPage = nullptr;
    VideoPluginLoader::destroy();
    for (QTranslator *translator : m_config->pluginTranslators())
        QCoreApplication::removeTranslator(translator);
    deleteGlobalCalibration();
}

// ---- second display and commands of later parts ---------------------------------------------------

void MainWindow::secondDisplay()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With one screen the number points past the last one, which gives the primary screen.
    if (screens.size() == 1)
        m_userSettings.SecondDisplay = 2;
    if (m_secondWindow) {
        delete m_secondWindow;
        m_secondWindow = nullptr;
        return;
    }
    if (m_alternateViewWindow && m_alternateViewWindow->isVisible())
        m_alternateViewWindow->hide();
    const int number = m_userSettings.SecondDisplay;
    QScreen *screen = number >= 0 && number < screens.size() ? screens.at(number) : QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect();
    m_secondWindow = new SecondWindow(this);
    m_secondWindow->move(geometry.topLeft());
    m_secondWindow->resize(geometry.size());
    m_secondWindow->showFullScreen();
}

void MainWindow::streamHTTP(int kind)
{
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
    QImage image;
    if (kind == 4)
        image = m_scene->getUnderlayImage();
    else if (kind == 5)
        image = m_scene->getFlattenQImage();
    m_streamServer->SetPixmap(QPixmap::fromImage(image), QStringLiteral("jpg"));
}

void MainWindow::about()
{
    ensureCameraPlugins();
    AboutDlg dialog(this);
    QList<QStringList> videoLists;
    VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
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
    if (m_statusMessageLabel)
        m_statusMessageLabel->setText(text);
}

void MainWindow::addStartupNote(const QString &note)
{
    std::fprintf(stderr, "%s\n", qPrintable(note));
    m_startupNotes << note;
    showStatus(m_startupNotes.join(QStringLiteral("; ")));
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

SceneHost *MainWindow::sceneHost() const { return m_sceneHost.get(); }
TableHost *MainWindow::tableHost() const { return m_tableHost.get(); }
SettingsContext *MainWindow::settingsContext() const { return m_settingsContext.get(); }
ProcessHost *MainWindow::processHost() const { return m_processHost.get(); }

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
void MainWindowTableHost::openCsvEditor(const QString &path, QChar delimiter)
{
    m_window.openCsvEditor(path, delimiter);
}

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
    sources.processes = processAvailable();
    sources.tools = toolsAvailable();
    sources.mesures = mesuresAvailable();
    sources.annotations = annotationsAvailable();
    sources.itemNamesInv = getTools_NamesInvRef();
    sources.imageProcs = imageProcAvailable();
    sources.detections = detectionAvailable();
    sources.processingNamesInv = getProcessing_NamesInvRef();
    return sources;
}
