#pragma once

#include "config/settingscontext.h"
#include "config/userconfig.h"
#include "scene/scenehost.h"
#include "results/tablehost.h"

#include <QMainWindow>
#include <QMap>
#include <QLocale>
#include <QPageSize>
#include <QPointer>
#include <QStringList>

#include <functional>

class GraphicsView;
class LoginDialog;
class alternateView;
class MesureScene;
class OxDockWidget;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPrinter;
class QSplashScreen;
class QToolBar;
class QTranslator;
class SecondWindow;
class ToolBarCalib;
class ToolBarProcess;
class ToolBarHardness;
class ToolBarMultiFocus;
class ToolBarWShade;
class ToolbarImages;
class VideoInterface;
struct cameraInfos;

// The one main window: start-up of the whole program, the dock with its panels, the status bar,
// the user's settings and the once-only clean-up at closing.
class MainWindow : public QMainWindow, public SceneHost, public TableHost, public SettingsContext
{
    Q_OBJECT
public:
    MainWindow(const QString &language, const QString &user, QWidget *parent = nullptr,
               Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    // Tests answer the login in place of the operator; the script fills the dialog and presses
    // Login (or not). Without a script the dialog runs modally, unless OPTRIX_LOGIN_USER names
    // the identifier to log in with (user mode, no dialog).
    using LoginScript = std::function<void(LoginDialog *)>;
    static void setLoginScript(LoginScript script);

    // Letter for the territories that use it, else A4.
    static QPageSize::PageSizeId defaultPageSize(QLocale::Territory territory);

    // ---- state (read by the rest of the program through theMainWindow) ----
private:
    QString m_language;
public:
    UserConfig *config = nullptr;
    UserSettings &userSettings;
    int applicationMode = 2;  // 2 user, 3 administrator
    QStringList recentFileList;
    QString currentFilePath;
    QString currentFileName;
    QString snapshotFolder;
    QString serverAddressText;
    QString dialogDirectory;
    QString modeText = QStringLiteral(" ");
    QString powerStatusText;
    bool cleanedUp = false;
    bool modified = false;
    bool videoFramesSeen = false;
    bool fitSceneToNextFrame = false;
    int untitledCounter = 0;
    int instantSnapshotCounter = 0;
    int snapCounter = 0;
    double viewScale = 1.0;

    GraphicsView *mainView = nullptr;
    alternateView *alternateViewWindow = nullptr;
    MesureScene *scene = nullptr;
    OxDockWidget *cameraDock = nullptr;
    QDockWidget *toolBarDock = nullptr;
    ToolBarProcess *processBar = nullptr;
    ToolBarCalib *calibBar = nullptr;
    ToolbarImages *imagesBar = nullptr;
    ToolBarWShade *wShadeBar = nullptr;
    ToolBarMultiFocus *multiFocusBar = nullptr;
    ToolBarHardness *hardnessBar = nullptr;
    QWidget *videoDockPage = nullptr;
    QToolBar *videoToolBar = nullptr;
    VideoInterface *activeVideo = nullptr;
    QPrinter *printer = nullptr;
    SecondWindow *secondWindow = nullptr;
    LoginDialog *loginDialog = nullptr;
    QLabel *positionLabel = nullptr;
    QLabel *scaleLabel = nullptr;
    QLabel *statusMessageLabel = nullptr;
    QAction *exitAct = nullptr;
    QAction *toolBarShowAct = nullptr;
    QAction *toolBarFloatAct = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *displayMenu = nullptr;

    void createWorkingFolders();
    void applyStyle();
    void publishCommonParams(bool withAppMode);
    // Asks about a modified document; false when the operator keeps the window open.
    bool askSaveChanges();

    void createViewAndScene();
    void createActions();
    void createMenus();
    void createToolBarDock();
    void createOptionalToolBars();
    void rebuildOptionalToolBars();
    void connectSignals();

    // ---- SceneHost ----
    QWidget *hostWindow() const override;
    void showStatus(const QString &text) override;
    bool documentModified() const override;
    void setDocumentModified(bool value) override;
    QFont defaultFont() const override;
    QFont defaultFont2() const override;
    QColor gridColor() const override;
    QColor crossHairColor() const override;
    int toolEditionMode() const override;
    void setToolEditionMode(int mode) override;
    int keyboardMode() const override;
    int userSetting(const QString &name) const override;
    double currentScale() const override;
    bool secondDisplayOpen() const override;
    VideoInterface *activeCamera() const override;
    int scrollBarOption() const override;
    void showMousePosition(const QString &text) override;
    void selectTool() override;
    MesureScene *mainScene() const override;
    void setKeyboardMode(int mode) override;
    ToolBarProcess *processToolBar() const override;
    ToolBarHardness *hardnessToolBar() const override;
    ToolBarWShade *wshadeToolBar() const override;

    // ---- TableHost ----
    void resetSelection() override;
    void cloneSelection() override;

    // ---- SettingsContext ----
    QString language() const override;
    QString serverAddress() const override;
    QFont labelFont() const override;
    QFont markerFont() const override;
    QString currentCSVchar() override;
    QString calibrationName() const override;
    const QStringList *imageLibraryFolders() const override;
    QStringList recentFiles() const override;
    void appendRecentFile(const QString &path) override;
    const CameraPluginList *cameraPlugins(const QStringList &excludeList) override;
    QStringList pluginExcludeList() const override;
    QAction *shortcutAction(const QString &name) const override;
    FunctorSources functorSources() const override;

signals:
    void moved(QPoint position);
    void fileSaved(QString path);
    void snapshotSaved(long number, QString path);

public slots:
    void adjustWindowTitle();
    void setCurrentFile(QString path);
    void createToolBars(QToolBar *bar);
    void secondDisplay() override;
    void opSaveDoc() override;
    void opInstantSaveImage() override;
    void closeApp();
    void CleanUP();

private slots:
    void slotAcceptUserLogin(QString &identifier, QString &password, int &index, bool &enabled);
    void slotacceptPW(QStringList &hashes);
    void createDockToolBars(QWidget *page);
    void ScaleFactorChanged(qreal scale);
    void zoom();
    void tabSelectionChanged(int index);
    void DockLocationChanged(Qt::DockWidgetArea area);
    void toolBarShowONOFF();
    void toolBarFloatONOFF();
    void statusBarONOFF();
    void calibrationAction(QAction *action);
    void videoAction(QAction *action);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList loginIdentifiers() const;
    void runLogin();
    void restoreLineStyle();
    void applyScrollBars();
    void connectOptionalPage(QWidget *page);

    QMap<QString, QAction *> m_shortcutActions;
};

// The one main window, null before its construction and after its destruction.
extern MainWindow *theMainWindow;
