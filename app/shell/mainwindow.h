#pragma once

#include "config/userconfig.h"

#include <QMainWindow>
#include <QMap>
#include <QLocale>
#include <QPageSize>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>

class GraphicsView;
class LoginDialog;
class MainWindowProcessHost;
class MainWindowImagesHost;
class MainWindowSceneHost;
class MainWindowSettingsContext;
class MainWindowTableHost;
class ProcessHost;
class PowerStatusText;
class SystemNotifier;
class SceneHost;
class SettingsContext;
class TableHost;
class alternateView;
class tableview;
class MesureScene;
class OxDockWidget;
class QAction;
class QDockWidget;
class QFileInfo;
class QImage;
class QLabel;
class QMenu;
class QPrinter;
class QPrintPreviewDialog;
class CsvReader;
class recorderClass;
class QSplashScreen;
class QToolBar;
class QUrl;
class QImage;
class QTranslator;
class AbstractBaseItem;
class SecondWindow;
class StreamServer;
class ToolBarCalib;
class ToolBarProcess;
class ToolBarHardness;
class ToolBarMultiFocus;
class ToolBarWShade;
class ToolbarImages;
class VideoInterface;
struct cameraInfos;

// The one main window: start-up of the whole program, the dock with its panels, the status bar,
// the user's settings and the once-only clean-up at closing. It owns the scene (which owns the
// results table), the views and the dock pages, and makes the connections between them.
class MainWindow : public QMainWindow
{
    Q_OBJECT
    friend class MainWindowProcessHost;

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

    // ---- what the rest of the program reads through theMainWindow ----
    UserConfig *config() const { return m_config; }
    UserSettings &userSettings() { return m_userSettings; }
    const UserSettings &userSettings() const { return m_userSettings; }
    // 2 user, 3 administrator; waits for the login's key derivation when it is still running.
    int applicationMode() const;
    MesureScene *scene() const { return m_scene; }
    // The scene's results table window; null while there is none.
    tableview *resultsWindow() const;
    GraphicsView *mainView() const { return m_mainView; }
    alternateView *alternateViewWindow() const { return m_alternateViewWindow; }
    OxDockWidget *cameraDock() const { return m_cameraDock; }
    QDockWidget *toolBarDock() const { return m_toolBarDock; }
    ToolBarProcess *processBar() const { return m_processBar; }
    ToolBarCalib *calibBar() const { return m_calibBar; }
    ToolbarImages *imagesBar() const { return m_imagesBar; }
    ToolBarWShade *wShadeBar() const { return m_wShadeBar; }
    ToolBarMultiFocus *multiFocusBar() const { return m_multiFocusBar; }
    ToolBarHardness *hardnessBar() const { return m_hardnessBar; }
    VideoInterface *activeVideo() const { return m_activeVideo; }
    // The plug-in whose frames the video commands show; null when none is open.
    void setActiveVideo(VideoInterface *plugin) { m_activeVideo = plugin; }
    // Made at first use (printing, the PDF, the preview), in portrait on the paper of the
    // system's territory: print support is not loaded at start.
    QPrinter *printer();
    QPrintPreviewDialog *printPreviewDialog() const { return m_printPreviewDialog; }
    CsvReader *csvEditor() const;
    // The ASF recorder window while it is open; the main window stays hidden meanwhile.
    recorderClass *recorderWindow() const;
    // Shows the one CSV/XLS editor, made with the table window as parent for the path and
    // delimiter when there is none.
    void openCsvEditor(const QString &path, QChar delimiter);
    LoginDialog *loginDialog() const { return m_loginDialog; }
    bool secondDisplayOpen() const { return m_secondWindow != nullptr; }
    QString serverAddressText() const { return m_serverAddressText; }
    // The HTTP image server, made by the first publication; null before, and again after a
    // failed listen until the next publication tries anew.
    StreamServer *streamServer() const { return m_streamServer; }
    static constexpr int streamPort = 8080;
    QStringList recentFileList() const { return m_recentFileList; }
    void appendRecentFile(const QString &path) { m_recentFileList.append(path); }
    QString currentFilePath() const { return m_currentFilePath; }
    // The file-name part of the current document's path, or "untitled"; kept in a member.
    QString getCurrentFileName();
    QString snapshotFolder() const { return m_snapshotFolder; }
    double viewScale() const { return m_viewScale; }
    // Device and power reports; null before construction ends and after the clean-up.
    SystemNotifier *systemNotifier() const { return m_systemNotifier.get(); }
    QString powerStatusText() const { return m_powerStatusText; }
    bool cleanedUp() const { return m_cleanedUp; }
    bool documentModified() const { return m_modified; }
    void setDocumentModified(bool modified) { m_modified = modified; }
    QAction *shortcutAction(const QString &name) const { return m_shortcutActions.value(name); }
    QAction *recentFileAction(int i) const { return i >= 0 && i < 5 ? m_recentFileActions[i] : nullptr; }
    QAction *englishAction() const { return m_englishAct; }
    const QList<QAction *> &languageList() const { return m_languageList; }
    QString currentHelpDocument() const { return m_currentHelpDocument; }
    QSize sizeHint() const override;

    // The main window in its three roles.
    SceneHost *sceneHost() const;
    TableHost *tableHost() const;
    SettingsContext *settingsContext() const;
    ProcessHost *processHost() const;

    // Asks about a modified document; false when the operator keeps the window open.
    bool askSaveChanges();
    // Takes the optional dock pages out and builds them again from the user's settings.
    void rebuildOptionalToolBars();
    // Fills the file dialogs' side bar with the user's folders and the system's: once the window
    // has been painted at start-up, and again after the configuration changed them.
    void initFileDialogSidebar();
    // What an unattended start tells instead of asking: standard error and the status bar.
    void addStartupNote(const QString &note);

signals:
    void moved(QPoint position);
    void fileSaved(QString path);
    void snapshotSaved(long number, QString path);

public slots:
    void stopText2Speech();
    void changedText2Speech(QLocale locale);
    void CsvStarted();
    void CsvStopped();
    void startRecorder();
    void stopRecorder();
    void callPDFhelp();
    void UpdateUI(int index);
    void UpdateUI();
    void adjustWindowTitle();
    void setCurrentFile(QString path);
    void createToolBars(QToolBar *bar);
    void tableView();
    // A processing's preview: only the picture changes (no mode, no modified flag).
    void processingStreamImage(void *sender, QImage *image);
    void secondDisplay();
    void readDoc(QString name);
    void opReadDoc();
    void openRecentDoc();
    void importDoc(QString name);
    void importDoc();
    void saveDoc(QString name);
    void opSaveDoc();
    void opInstantSave();
    void opInstantSaveImage();
    void opInstantSaveImage(QImage *image);
    void opSnapshot(QImage *image);
    QString getCurrentFilePath();
    void updateRecentFileActions();
    void calibMenuUpdate();
    void opUIMenuFile(bool enabled, long value);
    void opUIMenuDisplay(bool enabled, long value);
    void opUIMenuUtils(bool enabled, long value);
    void opUIMenuCalib(bool enabled, long value);
    void opUIMenuSelect(bool enabled, long value);
    void createMenuBars(QStringList commands);
    void closeApp();
    void CleanUP();
    // A serial port, network adapter or capture device went: with a camera open the operator
    // may stop the acquisition.
    void deviceRemoved(QString classWord, QString name);
    void deviceArrived(QString classWord, QString name);
    // Publishes the scene's image on the HTTP image server: 4 the bare underlay, 5 the underlay
    // with the items drawn; any other kind publishes an empty image.
    void streamHTTP(int kind);
    void about();
    // Toggles the enlarged working area around the picture; the next live frame refits the scene.
    void virtualWorkshop();
    void calibCheck();
    // DXF export of the shape items, of every measured item, and of either to a named file (an
    // empty name asks for one); a file that cannot be written is reported and left as it was.
    void generateDxf();
    void generateDxfEx();
    void saveDxf(QString name, bool mesures);
    // The DXF selector, from the DXF folder; an accepted choice makes its folder the next start.
    void guiDXFdialog();
    // The document selector from the document folder, to open (not while live video runs) or
    // to import a document.
    void guiCVNdialog();
    void guiCVNdialogImport();

private slots:
    void slotAcceptUserLogin(QString &identifier, QString &password, int &index, bool &enabled);
    void slotacceptPW(QStringList &hashes);
    void createDockToolBars(QWidget *page);
    void opReadDXF(QString name);
    void saveImage(QString name);
    void saveImage_Ex();
    void ScaleFactorChanged(qreal scale);
    void zoom();
    void tabSelectionChanged(int index);
    void DockLocationChanged(Qt::DockWidgetArea area);
    void toolBarShowONOFF();
    void toolBarFloatONOFF();
    void statusBarONOFF();
    void dialogCalibration();
    void AlternateView();
    void calibrationAction(QAction *action);
    void videoAction(QAction *action);
    void videoCommanAction(QAction *action);
    void videoQuit(void *sender);
    void videoAvailableChanged(void *sender, cameraInfos *infos, bool available);
    void videoStarted(void *sender, cameraInfos *infos);
    void videoStopped(void *sender);
    void videoSuspended(void *sender);
    void videoError(void *sender, long code);
    // A live frame; a null sender makes it a snapshot as well.
    void videoStreamImage(void *sender, QImage *image);
    void videoImage(void *sender, QImage *image);
    void videoFile(void *sender, QString &name);
    void doAnnotationMenu(QAction *action);
    void emergencyViewAndScene();
    void languageSupport(QAction *action);
    void videoDeviceToolBarSupport(QAction *action);
    void emailToSupport();
    void FunctorsApp();
    void ConfigApp();
    void ShortcutsApp();
    void ToolbarsApp();
    void ComponentsApp();
    void helpPdfMenuUpdate();
    void helpPdfMenuApp(QAction *action);
    void text2speechDialog();
    void printDoc_Ex();
    void savePDF_Ex();
    void printPreview();
    void printDocument(QPrinter *printer);

    void showStatus(const QString &text);
    // The start-up notes in the status label, the newest first so that it is read whole however
    // many came before; the label's tip lists them all in their order.
    void showStartupNotes();
    void applyCameraSettings();
    void changeAdminPassword();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList loginIdentifiers() const;
    void runLogin();
    void restoreLineStyle();
    void applyScrollBars();
    void createWorkingFolders();
    // Copies the pictures of source into target when target is missing or holds no file; true
    // when target holds pictures afterwards. Nothing when both are the same folder.
    bool fillPictureFolder(const QString &target, const QString &source);
    // The help documents shipped beside the program, copied into the help folder of the data root
    // where missing there or older than the shipped ones.
    void refreshShippedDocuments(const QString &target, const QString &source);
    bool copyShippedFile(const QFileInfo &source, const QString &target, const QString &title);
    static QStringList helpDocuments(const QString &folder);
    // The help folder of the language, or the English one when the language's holds no document.
    QString helpFolder() const;
    void applyStyle();
    void publishCommonParams();
    // The login's outcome applied: the mode published and shown, a refused password said.
    void settleLogin();
    // The camera plug-ins loaded, translated, listed and wired, once; at their first use or
    // after the first paint.
    void ensureCameraPlugins();
    void fillVideoDeviceMenu();
    void wireCameraPlugins();
    void createViewAndScene();
    void createActions();
    void createMenus();
    void createToolBarDock();
    void createOptionalToolBars();
    void connectSignals();
    void connectSceneSignals();
    void createSystemNotifier();
    // One function per receiver of the camera plug-ins' signals; each connection is made once.
    void connectPluginToWindow(VideoInterface *plugin);
    void connectPluginToProcessBar(VideoInterface *plugin);
    void connectPluginToAlternateView(VideoInterface *plugin);
    void connectPluginToCalibBar(VideoInterface *plugin);
    void connectPluginsToOptionalPanels();
    // Unattended: the camera plug-ins' questions become start-up notes, until the window goes.
    void quietPluginQuestions(bool quiet);
    // Cuts every connection from the plug-ins, before the loader deletes them.
    void disconnectPlugins();
    // The steps the video commands share.
    void closeVideoToolBar();
    void forgetActiveVideo();
    void disconnectSnapshotSaved();
    // A frame or report from something the loader no longer holds is ignored.
    bool fromLoadedPlugin(void *sender) const;
    void deleteCurrentCalibrationFile();
    void askExistingItems();
    // False, after a warning and with nothing changed, when the file holds no readable picture.
    [[nodiscard]] bool loadBackgroundImage(QString name);
    void addFileDialogSidebarFolder(QString path);
    // Encodes in memory and replaces the file whole; warns and keeps the old file on failure.
    [[nodiscard]] bool writeImageFile(const QImage &image, const QString &path);
    // The first "<stem><n><suffix>" from the counter on that does not exist yet; the counter
    // moves past it.
    QString nextFreeName(const QString &folder, const QString &stem, const QString &suffix, int &counter);
    void warnLoading(const QString &path, const QString &reason);
    // Opens a file or mail link in the program the desktop associates with it; says so when none.
    void openWithDesktop(const QUrl &url);

    // Declared before the configuration, which reads the program through it from its start.
    std::unique_ptr<MainWindowSettingsContext> m_settingsContext;
    std::unique_ptr<MainWindowSceneHost> m_sceneHost;
    std::unique_ptr<MainWindowTableHost> m_tableHost;
    std::unique_ptr<MainWindowProcessHost> m_processHost;
    std::unique_ptr<MainWindowImagesHost> m_imagesHost;
    UserConfig *m_config = nullptr;
    UserSettings &m_userSettings;
    mutable int m_applicationMode = 2;
    // Whether the typed password opens the administrator mode, while it is being derived.
    mutable std::future<bool> m_administratorCheck;
    bool m_passwordTyped = false;
    QString m_pluginLanguage;
    QString m_pluginUser;
    bool m_cameraPluginsLoaded = false;
    // The side bar is still to be filled for this start (it waits for the first paint).
    bool m_sidebarPending = true;
    qsizetype m_loginNoteAt = 0;
    QStringList m_recentFileList;
    QString m_currentFilePath;
    QString m_currentFileName;
    QString m_snapshotFolder;
    QString m_serverAddressText;
    QString m_dialogDirectory;
    QString m_modeText = QStringLiteral(" ");
    QString m_powerStatusText = QStringLiteral(" ACDC_POWER");
    std::unique_ptr<SystemNotifier> m_systemNotifier;
    std::unique_ptr<PowerStatusText> m_powerStatus;
    // Logged in without the dialog (OPTRIX_LOGIN_USER): nothing may wait for the operator.
    bool m_unattended = false;
    QStringList m_startupNotes;
    bool m_cleanedUp = false;
    // Set in the destructor: the window is no longer there to show a message.
    bool m_tearingDown = false;
    bool m_modified = false;
    bool m_videoFramesSeen = false;
    bool m_fitSceneToNextFrame = false;
    int m_untitledCounter = 0;
    int m_instantSnapshotCounter = 0;
    int m_snapCounter = 0;
    double m_viewScale = 1.0;

    GraphicsView *m_mainView = nullptr;
    alternateView *m_alternateViewWindow = nullptr;
    MesureScene *m_scene = nullptr;
    OxDockWidget *m_cameraDock = nullptr;
    QDockWidget *m_toolBarDock = nullptr;
    ToolBarProcess *m_processBar = nullptr;
    ToolBarCalib *m_calibBar = nullptr;
    ToolbarImages *m_imagesBar = nullptr;
    ToolBarWShade *m_wShadeBar = nullptr;
    ToolBarMultiFocus *m_multiFocusBar = nullptr;
    ToolBarHardness *m_hardnessBar = nullptr;
    QWidget *m_videoDockPage = nullptr;
    QToolBar *m_videoToolBar = nullptr;
    VideoInterface *m_activeVideo = nullptr;
    QPrinter *m_printer = nullptr;
    QPrintPreviewDialog *m_printPreviewDialog = nullptr;
    QPointer<CsvReader> m_csvEditor;
    QPointer<recorderClass> m_recorderWindow;
    SecondWindow *m_secondWindow = nullptr;
    StreamServer *m_streamServer = nullptr;
    LoginDialog *m_loginDialog = nullptr;
    QLabel *m_positionLabel = nullptr;
    QLabel *m_scaleLabel = nullptr;
    QLabel *m_statusMessageLabel = nullptr;
    QAction *m_exitAct = nullptr;
    QAction *m_toolBarShowAct = nullptr;
    QAction *m_toolBarFloatAct = nullptr;
    QAction *m_recentFileActions[5] = {};
    QAction *m_englishAct = nullptr;
    // Beside "Config", in the administrator mode only.
    QAction *m_adminPasswordAct = nullptr;
    QList<QAction *> m_languageList;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_videoDeviceMenu = nullptr;
    QMenu *m_videoCommandMenu = nullptr;
    QMenu *m_calibrationMenu = nullptr;
    QMenu *m_selectionMenu = nullptr;
    QMenu *m_selectSubMenu = nullptr;
    QMenu *m_alignNotesMenu = nullptr;
    QMenu *m_displayMenu = nullptr;
    QMenu *m_utilsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_languageMenu = nullptr;
    // The help document chosen last.
    QString m_currentHelpDocument = QStringLiteral("_index.pdf");

    QMap<QString, QAction *> m_shortcutActions;
};

// The one main window, null before its construction and after its destruction.
extern MainWindow *theMainWindow;
