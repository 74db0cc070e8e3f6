#include "mainwindow.h"
#include "startupphases.h"

#include "calibration.h"
#include "camerahooks.h"
#include "videointerface.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarimages.h"
#include "dockpages/toolbarmultifocus.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/toolbarwshade.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "shell/csvreader.h"
#include "system/systemnotifier.h"
#include "video/recorderclass.h"
#include "video/videopluginloader.h"
#include "views/alternateview.h"
#include "views/graphicsview.h"

#include <QAction>
#include <QLabel>
#include <QLibrary>
#include <QMenu>
#include <QToolBar>

// ---- wiring of the camera plug-ins --------------------------------------------------------------

namespace {

// The camera plug-in's questions when no one is there to answer: each becomes a start-up note,
// and the answer is the one that changes nothing (no serial port, settings not applied).
void noteCameraMessage(QWidget *, const QString &title, const QString &text)
{
    if (theMainWindow)
        theMainWindow->addStartupNote(title + QStringLiteral(": ") + text);
}

bool noteCameraPort(QWidget *, QString &, int &)
{
    noteCameraMessage(nullptr, QCoreApplication::translate("MainWindow", "Visca Config"),
                      QCoreApplication::translate("MainWindow", "no serial port chosen (unattended start)"));
    return false;
}

bool noteCameraQuestion(QWidget *owner, const QString &title, const QString &text)
{
    noteCameraMessage(owner, title, text);
    return false;
}

// The device menu's entries that are commands, not plug-ins: told apart by their data, so that a
// plug-in whose name reads as a command's translation is still a plug-in.
enum VideoDeviceCommand { VideoRecorder = 1, VideoClose, VideoTerminate };

} // namespace

void MainWindow::quietPluginQuestions(bool quiet)
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    if (!loader)
        return;
    // The plug-ins that offer these entry points take them; a null one restores their own boxes.
    for (const QString &path : loader->pluginPaths()) {
        QLibrary library(path);
        if (auto set = reinterpret_cast<CameraHooks::SetAskOperator>(library.resolve(CameraHooks::setAskOperatorName)))
            set(quiet ? noteCameraMessage : nullptr);
        if (auto set = reinterpret_cast<CameraHooks::SetAskApply>(library.resolve(CameraHooks::setAskApplyName)))
            set(quiet ? noteCameraQuestion : nullptr);
        if (auto set = reinterpret_cast<CameraHooks::SetAskPort>(library.resolve(CameraHooks::setAskPortName)))
            set(quiet ? noteCameraPort : nullptr);
        // No unload(): it would drop the plug-in loader's own hold too, and the plug-in with it.
    }
}

void MainWindow::connectPluginToWindow(VideoInterface *plugin)
{
    const auto unique = Qt::UniqueConnection;
    connect(plugin, &VideoInterface::started, this, &MainWindow::videoStarted, unique);
    connect(plugin, &VideoInterface::stopped, this, &MainWindow::videoStopped, unique);
    connect(plugin, &VideoInterface::availableChanged, this, &MainWindow::videoAvailableChanged, unique);
    connect(plugin, &VideoInterface::quitting, this, &MainWindow::videoQuit, unique);
    connect(plugin, &VideoInterface::errored, this, &MainWindow::videoError, unique);
    connect(plugin, &VideoInterface::simage, this, &MainWindow::videoFile, unique);
    connect(plugin, &VideoInterface::qimage, this, &MainWindow::videoImage, unique);
    connect(plugin, &VideoInterface::suspended, this, &MainWindow::videoSuspended, unique);
    connect(plugin, &VideoInterface::streamimage, this, &MainWindow::videoStreamImage, unique);
}

void MainWindow::connectPluginToProcessBar(VideoInterface *plugin)
{
    if (!m_processBar)
        return;
    // The tools page keeps these slots to itself: reached by name.
    connect(plugin, SIGNAL(started(void *, cameraInfos *)), m_processBar, SLOT(videoStarted(void *, cameraInfos *)),
            Qt::UniqueConnection);
    connect(plugin, SIGNAL(stopped(void *)), m_processBar, SLOT(videoStopped(void *)), Qt::UniqueConnection);
}

void MainWindow::connectPluginToAlternateView(VideoInterface *plugin)
{
    if (!m_alternateViewWindow)
        return;
    // The view keeps these slots to itself: reached by name.
    connect(plugin, SIGNAL(started(void *, cameraInfos *)), m_alternateViewWindow,
            SLOT(videoStarted(void *, cameraInfos *)), Qt::UniqueConnection);
    connect(plugin, SIGNAL(stopped(void *)), m_alternateViewWindow, SLOT(videoStopped(void *)), Qt::UniqueConnection);
}

void MainWindow::connectPluginToCalibBar(VideoInterface *plugin)
{
    if (!m_calibBar)
        return;
    const auto unique = Qt::UniqueConnection;
    connect(plugin, &VideoInterface::zoomchange, m_calibBar, &ToolBarCalib::VideozoomChange, unique);
    connect(plugin, &VideoInterface::focuschange, m_calibBar, &ToolBarCalib::VideofocusChange, unique);
    connect(plugin, &VideoInterface::valuechange, m_calibBar, &ToolBarCalib::VideovalueChange, unique);
}

namespace {

template<typename Panel>
void connectPluginToPanel(VideoInterface *plugin, Panel *panel)
{
    if (!panel)
        return;
    QObject::connect(plugin, &VideoInterface::started, panel, &Panel::videoStarted, Qt::UniqueConnection);
    QObject::connect(plugin, &VideoInterface::stopped, panel, &Panel::videoStopped, Qt::UniqueConnection);
    if constexpr (std::is_same_v<Panel, ToolbarImages>)
        QObject::connect(plugin, &VideoInterface::valuechange, panel, &ToolbarImages::VideovalueChange,
                         Qt::UniqueConnection);
}

} // namespace

// Run by every build of the optional panels, so a rebuilt panel is wired again.
void MainWindow::connectPluginsToOptionalPanels()
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    for (int i = 0; loader && i < loader->count(); ++i) {
        VideoInterface *plugin = loader->pluginAt(i);
        connectPluginToPanel(plugin, m_imagesBar);
        connectPluginToPanel(plugin, m_multiFocusBar);
        connectPluginToPanel(plugin, m_wShadeBar);
        connectPluginToPanel(plugin, m_hardnessBar);
    }
}

void MainWindow::wireCameraPlugins()
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    for (int i = 0; loader && i < loader->count(); ++i) {
        VideoInterface *plugin = loader->pluginAt(i);
        connectPluginToWindow(plugin);
        connectPluginToProcessBar(plugin);
        connectPluginToAlternateView(plugin);
        connectPluginToCalibBar(plugin);
    }
}

void MainWindow::fillVideoDeviceMenu()
{
    // Taken out and deleted later: the entry being triggered may be one of them.
    for (QAction *entry : m_videoDeviceMenu->actions()) {
        m_videoDeviceMenu->removeAction(entry);
        if (entry->parent() == m_videoDeviceMenu)
            entry->deleteLater();
    }
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    if (!loader || loader->count() == 0) {
        m_videoDeviceMenu->addAction(tr("none"));
        return;
    }
    m_videoDeviceMenu->addSeparator();
    m_videoDeviceMenu->addAction(QIcon(QStringLiteral(":/ledred.png")), tr("Recorder"))->setData(int(VideoRecorder));
    m_videoDeviceMenu->addSeparator();
    m_videoDeviceMenu->addAction(QIcon(QStringLiteral(":/cancel.png")), tr("Close"))->setData(int(VideoClose));
    m_videoDeviceMenu->addAction(QIcon(QStringLiteral(":/Stop.png")), tr("Terminate"))->setData(int(VideoTerminate));
    m_videoDeviceMenu->addSeparator();
    for (int i = 0; i < loader->count(); ++i)
        m_videoDeviceMenu->addAction(QIcon(QStringLiteral(":/cam2.png")), loader->pluginNameAt(i));
}

void MainWindow::ensureCameraPlugins()
{
    if (m_cameraPluginsLoaded)
        return;
    m_cameraPluginsLoaded = true;
    // Their translations first, as before any of their windows exists; loading them makes the
    // loader, with the user's discarded components left out.
    m_config->loadPluginTranslators(m_pluginLanguage, m_pluginUser);
    StartupPhases::mark("camera plug-ins loaded");
    fillVideoDeviceMenu();
    wireCameraPlugins();
    connectPluginsToOptionalPanels();
    if (m_unattended)
        quietPluginQuestions(true);
}

void MainWindow::disconnectPlugins()
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    for (int i = 0; loader && i < loader->count(); ++i) {
        VideoInterface *plugin = loader->pluginAt(i);
        disconnect(this, &MainWindow::snapshotSaved, plugin, nullptr);
        // Every receiver: the window, its panels and views.
        disconnect(plugin, nullptr, nullptr, nullptr);
    }
}

bool MainWindow::fromLoadedPlugin(void *sender) const
{
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    return loader && loader->contains(sender);
}

// ---- video commands -------------------------------------------------------------------------------

void MainWindow::closeVideoToolBar()
{
    if (!m_videoToolBar)
        return;
    m_userSettings.videoBarArea = int(toolBarArea(m_videoToolBar));
    removeToolBar(m_videoToolBar);
    m_videoToolBar = nullptr;
}

void MainWindow::forgetActiveVideo()
{
    m_activeVideo = nullptr;
    m_scene->setVideoRunning(false);
    // The page itself stays in the dock until the next plug-in brings one.
    m_videoDockPage = nullptr;
    closeVideoToolBar();
}

void MainWindow::disconnectSnapshotSaved()
{
    // Only that connection runs from the signal to the plug-in; this form also costs a plug-in
    // without the slot no warning.
    if (m_activeVideo)
        disconnect(this, &MainWindow::snapshotSaved, m_activeVideo, nullptr);
}

void MainWindow::videoAction(QAction *action)
{
    if (!action)
        return;
    ensureCameraPlugins();
    const QString text = action->text();
    const int command = action->data().toInt();
    // Recorder and Terminate end the camera for good: its device closes and the settings forget it.
    const auto closeCamera = [this] {
        if (m_activeVideo) {
            disconnectSnapshotSaved();
            m_activeVideo->closeDevice();
        }
        forgetActiveVideo();
        createMenuBars({});
        m_userSettings.VIDEO.clear();
        m_userSettings.CAMERA.clear();
    };
    if (command == VideoRecorder) {
        closeCamera();
        if (m_csvEditor) {
            disconnect(m_csvEditor, nullptr, this, nullptr);
            m_csvEditor->close();
            delete m_csvEditor;
        }
        // One recorder at a time: the entry is out of reach while the main window is hidden.
        delete m_recorderWindow;
        m_recorderWindow = new recorderClass(this);
        connect(m_recorderWindow, &recorderClass::recorderStarted, this, &MainWindow::startRecorder);
        connect(m_recorderWindow, &recorderClass::recorderStopped, this, &MainWindow::stopRecorder);
        m_recorderWindow->showRecorder();
        UpdateUI(0);
        return;
    }
    if (command == VideoClose) {
        if (m_activeVideo) {
            disconnectSnapshotSaved();
            m_activeVideo->stopAcquisition();
        }
        forgetActiveVideo();
        createMenuBars({});
        UpdateUI(0);
        return;
    }
    if (command == VideoTerminate) {
        closeCamera();
        UpdateUI(0);
        return;
    }

    if (m_activeVideo) {
        disconnectSnapshotSaved();
        m_activeVideo->stopAcquisition();
        m_activeVideo = nullptr;
        m_scene->setVideoRunning(false);
        createMenuBars({});
        m_fitSceneToNextFrame = true;
        UpdateUI(0);
    }
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    m_activeVideo = loader ? loader->findPlugin(text) : nullptr;
    if (!m_activeVideo) {
        showStatus(tr("Device VideoInterface failed :") + text);
        UpdateUI(0);
        return;
    }
    m_userSettings.VIDEO = text;
    if (!m_activeVideo->openDevice(globalCalibration, m_userSettings.imagePath, m_userSettings.CAMERA)) {
        closeVideoToolBar();
        createMenuBars({});
        showStatus(tr("Device init failed: ") + text);
        m_activeVideo = nullptr;
        UpdateUI(0);
        return;
    }
    // A plug-in without the slot simply receives nothing; asked first to spare the warning.
    if (m_activeVideo->metaObject()->indexOfSlot("_snapshotSaved(long,QString)") >= 0)
        connect(this, SIGNAL(snapshotSaved(long, QString)), m_activeVideo, SLOT(_snapshotSaved(long, QString)),
                Qt::UniqueConnection);
    QToolBar *bar = m_activeVideo->detachToolBar();
    const QStringList commands = m_activeVideo->commandList();
    QWidget *page = m_activeVideo->detachDockToolBar();
    if (bar)
        createToolBars(bar);
    if (!commands.isEmpty())
        createMenuBars(commands);
    if (page)
        createDockToolBars(page);
    cameraInfos infos;
    if (m_activeVideo->getCameraInfos(&infos) && globalCalibration) {
        takeCameraState(infos);
        m_userSettings.CAMERA = infos.cameraModel;
        m_userSettings.comPort = infos.comPort;
        if (m_calibBar)
            m_calibBar->updateUI();
        m_currentFilePath.clear();
        adjustWindowTitle();
    }
    UpdateUI(0);
}

void MainWindow::videoCommanAction(QAction *action)
{
    // The plug-in's commands carry their name; "none" carries nothing.
    if (!m_activeVideo || !action)
        return;
    const QString command = action->data().toString();
    if (!command.isEmpty())
        m_activeVideo->runCommand(command);
}

// ---- reports and frames of the plug-ins -------------------------------------------------------------

void MainWindow::videoStarted(void *sender, cameraInfos *)
{
    if (!sender)
        return;
    m_videoFramesSeen = true;
    m_scene->setVideoRunning(true);
    showStatus(tr("Video Module Started"));
    UpdateUI(0);
}

void MainWindow::videoStopped(void *sender)
{
    if (sender)
        m_scene->setVideoRunning(false);
    showStatus(tr("Video Module Stopped"));
    UpdateUI(0);
}

void MainWindow::videoSuspended(void *sender)
{
    if (sender)
        m_scene->setVideoRunning(false);
    showStatus(tr("Video Module Suspended"));
    UpdateUI(0);
}

void MainWindow::videoQuit(void *sender)
{
    if (sender)
        showStatus(tr("Video Module quitting"));
}

void MainWindow::videoAvailableChanged(void *sender, cameraInfos *, bool)
{
    if (sender)
        showStatus(tr("Video Module internal change"));
}

void MainWindow::videoError(void *sender, long)
{
    if (sender)
        showStatus(tr("Video Module Error"));
}

void MainWindow::videoStreamImage(void *sender, QImage *image)
{
    // Checked before the image is read: a queued frame of an unloaded plug-in points at freed memory.
    if (sender && !fromLoadedPlugin(sender))
        return;
    if (!image || image->isNull())
        return;
    m_videoFramesSeen = true;
    m_scene->setVideoRunning(true);
    if (m_fitSceneToNextFrame) {
        m_fitSceneToNextFrame = false;
        m_mainView->updateSceneRect(QRectF(image->rect()), m_userSettings.VWorkshopMUL);
    }
    // The scene shares the pixels by reference count: the frame stays valid after the plug-in
    // reuses or frees its buffer.
    m_scene->updateUnderlayImage(image, QPointF(0, 0));
    if (!sender)
        opSnapshot(image);
}

void MainWindow::videoImage(void *sender, QImage *image)
{
    if (m_scene && m_scene->hasItems()) {
        const OperatorQuestion question{QMessageBox::Question, QString(),
                                        tr("There are existing mesure items, what do you want to do?"),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton};
        const QMap<QMessageBox::StandardButton, QString> texts{{QMessageBox::Yes, tr("clear mesure items ")},
                                                               {QMessageBox::No, tr("update image")}};
        if (askOperator(question, texts) == QMessageBox::Yes)
            m_scene->clearItems();
    }
    if (!sender || !image || image->isNull() || !m_scene || !m_mainView || !fromLoadedPlugin(sender))
        return;
    m_scene->setUnderlayImage(image, QPointF(0, 0));
    m_mainView->resetScale();
    if (m_alternateViewWindow)
        m_alternateViewWindow->resetScale();
}

void MainWindow::videoFile(void *sender, QString &name)
{
    if (sender)
        showStatus(name);
    emit fileSaved(name);
}

void MainWindow::virtualWorkshop()
{
    m_mainView->setWorkshopMode(!m_mainView->workshopMode());
    m_mainView->resetScale();
    m_mainView->updateSceneRect(m_scene->sceneRect(), m_userSettings.VWorkshopMUL);
    m_userSettings.VWorkshop = m_mainView->workshopMode() ? 1 : 0;
    m_fitSceneToNextFrame = true;
}

void MainWindow::calibCheck()
{
    if (m_calibBar)
        m_calibBar->calibCheck();
}

// ---- device and power notifications -------------------------------------------------------------

void MainWindow::createSystemNotifier()
{
    m_systemNotifier = SystemNotifier::create();
    SystemNotifier *notifier = m_systemNotifier.get();
    m_powerStatus = std::make_unique<PowerStatusText>(notifier->onMains(), notifier->batteryPercent());
    m_powerStatusText = m_powerStatus->text();
    connect(notifier, &SystemNotifier::deviceArrived, this, &MainWindow::deviceArrived);
    // A USB device going says nothing: the port or camera behind it reports for itself.
    connect(notifier, &SystemNotifier::deviceRemoved, this, [this](const QString &word, const QString &name) {
        if (word != QLatin1String("USB"))
            deviceRemoved(word, name);
    });
    connect(notifier, &SystemNotifier::powerSourceChanged, this, [this](bool onMains) {
        m_powerStatusText = m_powerStatus->sourceChanged(onMains);
        adjustWindowTitle();
    });
    connect(notifier, &SystemNotifier::batteryPercentChanged, this, [this](int percent) {
        m_powerStatusText = m_powerStatus->percentChanged(percent);
        adjustWindowTitle();
    });
    notifier->keepAwake();
}

void MainWindow::deviceRemoved(QString classWord, QString)
{
    if (m_activeVideo) {
        const auto answer = askOperator({QMessageBox::Warning, tr("DEVICEREMOVE"),
                                         classWord + QLatin1Char('\n') + tr("Terminate Acquisition ?"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton});
        if (answer == QMessageBox::Yes) {
            QAction action(tr("TerminateError"), this);
            action.setData(int(VideoTerminate));
            videoAction(&action);
        }
        return;
    }
    askOperator({QMessageBox::Warning, QStringLiteral("DEVICEREMOVE"), classWord, QMessageBox::Ok, QMessageBox::NoButton});
}

// An arriving device needs no answer: the operator opens a camera from the video menu.
void MainWindow::deviceArrived(QString, QString) {}
