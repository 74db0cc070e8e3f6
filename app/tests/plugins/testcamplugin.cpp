// A camera plug-in for the loader and video-command tests. Built twice under different file names
// (TESTCAM_TAG tells the copies apart); both report the name "TestCam", only B takes the main
// window's snapshot numbers. Tests steer it through dynamic properties of its object and read
// what it was asked in the application's "testcam.log".
#include "videointerfacestub.h"

#include <QCoreApplication>
#include <QToolBar>
#include <QVariant>

class TestCamPlugin : public VideoInterfaceStub
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "optrix.VideoHead/0.1")
    Q_INTERFACES(VideoInterface)
public:
    TestCamPlugin()
        : m_toolBar(new QToolBar(QStringLiteral("TestCam bar"), this))
    {
        m_toolBar->setObjectName(QStringLiteral(TESTCAM_TAG "-bar"));
        addToolBar(m_toolBar);
    }
    // Reports its end, as the camera plug-in does.
    ~TestCamPlugin() override
    {
        emit quitting(this);
        log(QStringLiteral("delete"));
    }

    QString pluginName() override { return QStringLiteral("TestCam"); }
    QStringList videoInterfaceVersion() override { return {pluginName(), QStringLiteral(TESTCAM_TAG), {}, {}}; }
    QStringList dependentModules() override { return {QStringLiteral("Zoomelle")}; }
    bool openDevice(void *, QString &imagePath, QString deviceName) override
    {
        log(QStringLiteral("open ") + deviceName + QLatin1Char(' ') + imagePath);
        return property("openResult").isValid() ? property("openResult").toBool() : true;
    }
    void stopAcquisition() override { log(QStringLiteral("stop")); }
    bool closeDevice() override
    {
        log(QStringLiteral("close"));
        return true;
    }
    QToolBar *detachToolBar() override
    {
        removeToolBar(m_toolBar);
        return m_toolBar;
    }
    QStringList commandList() override { return property("commands").toStringList(); }
    bool runCommand(QString command) override
    {
        log(QStringLiteral("run ") + command);
        return true;
    }
    bool getCameraInfos(cameraInfos *out) override
    {
        if (property("infosFail").toBool())
            return false;
        out->moduleName = pluginName();
        out->cameraModel = QStringLiteral("TestModel " TESTCAM_TAG);
        out->cameraSerial = QStringLiteral("S-1");
        out->zoom = 7.5;
        out->focus = 8.5;
        out->imageWidth = 320;
        out->imageHeight = 240;
        out->comPort = 3;
        out->count = 2;
        out->values[0] = 11;
        out->values[1] = 12;
        out->size = 264;
        return true;
    }

#ifdef TESTCAM_SNAPSHOT_SLOT
public slots:
    // The main window's snapshot numbers, for a plug-in that takes them.
    void _snapshotSaved(long number, QString path) { log(QStringLiteral("snapshot %1 %2").arg(number).arg(path)); }
#endif

private:
    static void log(const QString &entry)
    {
        QStringList entries = qApp->property("testcam.log").toStringList();
        entries << QStringLiteral(TESTCAM_TAG ":") + entry;
        qApp->setProperty("testcam.log", entries);
    }

    QToolBar *m_toolBar;
};

#include "testcamplugin.moc"
