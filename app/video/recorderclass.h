#pragma once

#include "grabdexasf.h"
#include "durationalarm.h"
#include "recorderengine.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QTimer;
class RecorderWindowWatch;

// A window of its own that records a capture device, with sound on request, into ASF movies
// under a live preview. Each recording goes to the next free "movie<n>.asf" of the movies
// folder and ends by itself at the chosen limit; closing the window stops the recording and
// asks the owner to let the window go, as "Exit" does.
class recorderClass : public QMainWindow
{
    Q_OBJECT
public:
    explicit recorderClass(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~recorderClass() override;

    void showRecorder();

    // Tests replace the engine and the alarm's clock; empty values bring back the real ones.
    static void setEngineFactory(RecorderEngineFactory factory);
    static void setClock(DurationAlarmClass::Clock clock);

    // The file the running (or last) recording writes.
    QString currentFile() const { return m_currentFile; }
    bool isRecording() const { return recording; }

Q_SIGNALS:
    void recorderStarted();
    void recorderStopped();

public Q_SLOTS:
    void updateUI();
    void OnTimer();
    void quit();
    void run();
    void stop();
    void fproperty();
    void pproperty();
    void settings();
    void doDeviceMenu(QAction *action);
    void doAudioMenu(QAction *action);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createMenus();
    // False, with the operator told why, when no recording could be set up.
    bool initRecording();
    void setIdleTitle();
    QString nextMovieFile();
    void windowGone();

    QAction *exitAction = nullptr;
    QAction *runAction = nullptr;
    QAction *stopAction = nullptr;
    QAction *propertiesAction = nullptr;
    QAction *settingsAction = nullptr;
    std::unique_ptr<RecorderEngine> asfRecorder;
    QStringList videoDeviceNames;
    QStringList audioDeviceNames;
    _ASF_PARAMETERS_ asfParameters{};
    DurationAlarmClass durationAlarm;
    QString videoDevice;
    QString audioDevice;
    QTimer *timer = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *devicesMenu = nullptr;
    QMenu *audioMenu = nullptr;
    int previewLeft = 0, previewTop = 0, previewRight = 0, previewBottom = 0;
    int previewMode = 1;
    unsigned movieCounter = 0;
    bool recording = false;
    QString m_currentFile;
    DurationAlarmClass::Ticks m_runStarted = 0;
    std::unique_ptr<RecorderWindowWatch> m_windowWatch;
};
