// The camera plug-in loaded as the main program loads it, over simulated cameras.
#include "calibration.h"
#include "clippedtexts.h"
#include "dsutils.h"
#include "capture/simulatedcamera.h"
#include "movieframes.h"
#include "smalldisk.h"
#include "userhomefixture.h"
#include "videointerface.h"

#include <linux/videodev2.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDebug>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QScopeGuard>
#include <QTranslator>
#include <QWidgetAction>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QTest>

namespace {

// Filled by recordWarning, which initTestCase installs as the plug-in's message hook. init empties
// it before each test, so a test can compare the whole list with what it expects, and an empty
// list proves that nothing was said.
QStringList s_warnings;
void recordWarning(QWidget *, const QString &, const QString &text) { s_warnings << text; }

// init does not empty this list or reset s_apply. A test that counts questions clears it first and
// sets the answer it needs, otherwise it works with what an earlier test left.
QStringList s_questions;
bool s_apply = true;
// Notes the question and answers at once with s_apply, so a question is settled before the call
// that asked it returns.
bool recordQuestion(QWidget *, const QString &, const QString &text)
{
    s_questions << text;
    return s_apply;
}

QString s_fileStart;
QString s_fileAnswer;
// Stands in for the file dialog. The start path the plug-in proposes is kept for checking, and the
// path the test chose is returned as if picked by hand. Both saving and loading pass through here.
QString answerFile(bool, const QString &, const QString &start, const QString &)
{
    s_fileStart = start;
    return s_fileAnswer;
}

// What the recording settings dialog meets: the test's answer instead of an operator.
std::function<void(QDialog *)> s_dialogAnswer;
// The dialog is not run in an event loop: the answer sets fields and clicks buttons on it
// directly, all before the caller gets control back. With no answer set the dialog is handed back
// untouched.
void answerDialog(QDialog *dialog)
{
    if (s_dialogAnswer)
        s_dialogAnswer(dialog);
}

CaptureFormat discrete(uint32_t fourcc, int width, int height, uint32_t fps = 30)
{
    return CaptureFormat::discrete(fourcc, width, height, fps);
}
// The search goes through all descendants by object name and gives null when the name or the type
// does not fit. Most callers use the result directly, so a renamed widget shows as a crash here
// rather than as a failed check.
template<typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Sets a recording of the given length (0 minutes) at a frame rate, and accepts.
void acceptRecording(QDialog *dialog, int seconds, int fps)
{
    // The dialog opens with 1 minute by default (see recordingDialogDefaults), so without this
    // line a recording of 10 seconds would last 70. The hours are left alone because they start at
    // 0.
    child<QSpinBox>(dialog, "spinBoxMINUTES")->setValue(0);
    child<QSpinBox>(dialog, "spinBoxSECONDS")->setValue(seconds);
    child<QSpinBox>(dialog, "spinBoxFPS")->setValue(fps);
    QTest::mouseClick(child<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
}

bool installed(const char *program) { return !QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(); }

// One stream of a movie as ffprobe reads it: codec, size, rate, frames (decoded) and duration;
// false with ffprobe's own words when it refuses the file.
bool probe(const QString &file, QMap<QString, QString> &values, QString &why)
{
    QProcess p;
    // -count_frames makes ffprobe decode the stream, so nb_read_frames counts pictures that can
    // really be read and not what the header claims. The output form gives plain key=value lines,
    // which the loop below splits.
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=codec_name,width,height,r_frame_rate,nb_read_frames:format=duration", "-of",
                                        "default=noprint_wrappers=1", file});
    // waitForFinished is also false when the program cannot start or takes over 60 s. The exit
    // values are looked at only after it succeeded.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = QStringLiteral("ffprobe refused %1: %2").arg(file, QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    // A line such as width=640 becomes the key "width" with the value "640". The value takes
    // everything after the first equals sign, so a further one in it would be kept.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return true;
}

// The frames and dropped frames the camera window's progress shows.
bool shownProgress(QObject *window, quint64 &frames, quint64 &dropped)
{
    // A text such as "90 : 3 -MB 12" gives 90 frames and 3 dropped. Without a match the captures
    // are empty and both numbers become 0, so callers must look at the returned bool before they
    // trust a 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+) : (\\d+) -MB \\d+$"))
                                          .match(window->findChild<QLabel *>(QStringLiteral("statusLabel"))->text());
    frames = m.captured(1).toULongLong();
    dropped = m.captured(2).toULongLong();
    return m.hasMatch();
}

// Mean absolute difference per channel of two BGRA pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both pictures are brought to one format of 4 bytes a pixel, so that bytes at the same offset
    // mean the same channel. The loops take their bounds from the first picture, hence b must not
    // be smaller than a.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; i += 4)
            sum += std::abs(p[i] - q[i]) + std::abs(p[i + 1] - q[i + 1]) + std::abs(p[i + 2] - q[i + 2]);
    }
    // Three channels for each pixel: two pictures that differ by 1 in every channel give 1.0, and
    // black against white gives 255.
    return double(sum) / (3.0 * x.width() * x.height());
}

SimulatedCameraSetup camera(const std::string &name, std::vector<CaptureFormat> formats = SimulatedCameraSetup::defaultFormats())
{
    SimulatedCameraSetup cameraSetup;
    cameraSetup.name = name;
    cameraSetup.formats = std::move(formats);
    return cameraSetup;
}

} // namespace

// All tests share one plug-in loader but not one window: cleanup deletes the root object, and the
// next call of plugin() makes a new one. Qt Test runs init and cleanup around each test and each
// data row. State that outlives a test lies in the hook variables at the top, in m_never and in
// the simulated camera list.
class tst_Camvex : public QObject, public UserHomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsAsAPlugin();
    void oneInstanceUntilDeleted();
    void identity();
    void openDevice_data();
    void openDevice();
    void noCamera();
    void gameCaptureEndsOn4K();
    void mjpgSwitchesToYuy2();
    void deviceSelectOnlyAfterAnOpening();
    void startTwiceStartsOnce();
    void commands();
    void cameraInfosFillAllButReserved();
    void firstAnnouncementIsBlack();
    void framesArriveUpright();
    void slowReceiverSeesWholeFrames();
    void settingsFilesFromTheWindow();
    void calibrationExchangesCameraValues();
    void snapshotStaysPutWhileFramesFlow();
    void recordingDialogDefaults();
    void recordsTenSeconds();
    void dialogKeepsTheDuration_data();
    void dialogKeepsTheDuration();
    void slowViewsLossesShowAsDropped();
    void cameraLossesShowAsDropped_data();
    void cameraLossesShowAsDropped();
    void fullDiskTellsTheOperator();
    void nextRunKeepsEarlierRecordings();
    void failedRecordingStartTellsTheOperator();
    void frenchTexts();
    void pinPages();
    void windowTextsShowWhole_data();
    void windowTextsShowWhole();

private:
    // Opens the first camera and arms a recording of `seconds` at `fps` through the real dialog.
    static bool armRecording(VideoInterface *p, int seconds, int fps);
    // The loader creates the root object on the first call after a deletion and returns the same
    // one from then on. A pointer kept from before a delete must therefore be fetched again.
    VideoInterface *plugin() { return qobject_cast<VideoInterface *>(m_loader.instance()); }
    QComboBox *combo(const char *name) { return plugin()->findChild<QComboBox *>(QLatin1String(name)); }
    QPluginLoader m_loader{QStringLiteral(CAMVEX_PATH)};
    // Names of signals that came although they should not. The list is not emptied between tests,
    // so after one entry the check at the end of each later test fails as well: look at the first
    // failure.
    QStringList m_never;
};

// Opening and accepting the dialog only arms the recording; it begins with the next startVideo.
// The result says that the device opened and that opRecord was called, not that the dialog was
// accepted, which is why tests look at frequencySpinBox: it is disabled while a recording is armed
// or running.
bool tst_Camvex::armRecording(VideoInterface *p, int seconds, int fps)
{
    QString path;
    if (!p->openDevice(nullptr, path, QString()))
        return false;
    // The values are captured by copy because the answer stays in s_dialogAnswer after this
    // function has returned.
    s_dialogAnswer = [seconds, fps](QDialog *d) { acceptRecording(d, seconds, fps); };
    return QMetaObject::invokeMethod(p, "opRecord");
}

void tst_Camvex::initTestCase()
{
    // Set before the library is loaded, so that code running during the load already finds it.
    qputenv("OPTRIX_CAPTURE", "simulated");
    // When a check in initTestCase fails, Qt Test runs none of the tests, so a plug-in that does
    // not load is reported once with the loader's own reason.
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    // Opens the same library file as the loader, so the hooks resolved here belong to the copy the
    // tests use. Leaving the function does not unload it: QLibrary's destructor keeps the library
    // in memory.
    QLibrary library(QStringLiteral(CAMVEX_PATH));
    // resolve returns an untyped address. The signature written in each cast must equal that of
    // the exported function, as the compiler cannot check it; a change there has to be repeated
    // here.
    auto setAsk = reinterpret_cast<void (*)(void (*)(QWidget *, const QString &, const QString &))>(
        library.resolve("camvex_setAskOperator"));
    QVERIFY(setAsk);
    setAsk(recordWarning);
    auto setApply = reinterpret_cast<void (*)(bool (*)(QWidget *, const QString &, const QString &))>(
        library.resolve("camvex_setAskApply"));
    auto setFile = reinterpret_cast<void (*)(QString (*)(bool, const QString &, const QString &, const QString &))>(
        library.resolve("camvex_setAskFile"));
    // A renamed export gives a null pointer, which is caught here before either hook is called.
    QVERIFY(setApply && setFile);
    setApply(recordQuestion);
    setFile(answerFile);
    // No block camera here: the port question is answered with none.
    auto setAskPort = reinterpret_cast<void (*)(bool (*)(QWidget *, QString &, int &))>(library.resolve("camvex_setAskPort"));
    QVERIFY(setAskPort);
    // False means that no port was chosen, and the two reference parameters stay as they came. A
    // lambda without captures is needed, since the hook takes a plain function pointer.
    setAskPort([](QWidget *, QString &, int &) { return false; });
    auto setRunDialog = reinterpret_cast<void (*)(void (*)(QDialog *))>(library.resolve("camvex_setRunDialog"));
    QVERIFY(setRunDialog);
    setRunDialog(answerDialog);
    // settingsFilesFromTheWindow builds its paths from this variable. If it were empty, files such
    // as /X.CAM would be aimed at the root folder.
    QVERIFY(!qEnvironmentVariableIsEmpty("OPTRIX_HOME"));
}

void tst_Camvex::init()
{
    s_warnings.clear();
    s_dialogAnswer = nullptr;
    // One camera with the default setup. The plug-in object is created right after this, and a
    // test that wants other cameras sets them later, which works as long as it does so before
    // openDevice.
    SimulatedCamera::setCameras({SimulatedCameraSetup{}});
    // Whatever happens, these three never come.
    VideoInterface *p = plugin();
    // These connections belong to this one window and go with it. A test that deletes the plug-in
    // itself continues with a window that is not watched.
    connect(p, &VideoInterface::availableChanged, this, [this] { m_never << "availableChanged"; });
    connect(p, &VideoInterface::suspended, this, [this] { m_never << "suspended"; });
    connect(p, &VideoInterface::simage, this, [this] { m_never << "simage"; });
}

void tst_Camvex::cleanup()
{
    // A fresh window for every test, as a host that closes and reloads.
    if (VideoInterface *p = plugin()) {
        // The order is that of a host shutting down: the frames stop first, then the device
        // closes, and the object goes last.
        p->stopAcquisition();
        p->closeDevice();
        delete p;
    }
    // Checked after the window is gone, so that signals sent while stopping and closing count too.
    QCOMPARE(m_never, QStringList());
}

void tst_Camvex::loadsAsAPlugin()
{
    // The IID is read from the library's embedded metadata, while the casts below ask the living
    // object. Both must agree, or a host that filters by metadata would pass over the plug-in.
    QCOMPARE(m_loader.metaData().value(QLatin1String("IID")).toString(), QStringLiteral("optrix.VideoHead/0.1"));
    QObject *root = m_loader.instance();
    QVERIFY(qobject_cast<VideoInterface *>(root));
    QVERIFY(root->qt_metacast("optrix.VideoHead/0.1"));
    // The root object answers to this second interface name as well as to the video head's.
    QVERIFY(root->qt_metacast("GrabdexCamera"));
    // The comparison is exact: another version, a trailing blank and a capital letter each give
    // null.
    QCOMPARE(root->qt_metacast("optrix.VideoHead/0.2"), nullptr);
    QCOMPARE(root->qt_metacast("optrix.VideoHead/0.1 "), nullptr);
    QCOMPARE(root->qt_metacast("Optrix.VideoHead/0.1"), nullptr);
}

void tst_Camvex::oneInstanceUntilDeleted()
{
    // A QPointer becomes null when its object dies, which is what shows that the deletion took
    // place. The addresses of the first and second object are not compared, because the second may
    // be placed where the first was.
    QPointer<QObject> first = m_loader.instance();
    QCOMPARE(m_loader.instance(), first.data());
    delete first.data();
    QVERIFY(first.isNull());
    QObject *second = m_loader.instance();
    QVERIFY(second);
    QCOMPARE(m_loader.instance(), second);
}

void tst_Camvex::identity()
{
    VideoInterface *p = plugin();
    QCOMPARE(p->pluginName(), QStringLiteral("Camvex"));
    QCOMPARE(p->videoInterfaceVersion(),
             QStringList({"Camvex", "r01030", "2021.06.28", "Corvane"}));
    QCOMPARE(p->dependentModules(), QStringList({"Zoomelle"}));
    QCOMPARE(p->detachDockToolBar(), nullptr);
    // Detaching leaves the bar among the window's children: it is still found there just below.
    QVERIFY(p->detachToolBar());
    QCOMPARE(p->commandList(), QStringList());
    // Every action of the tool bar shows its own picture.
    QToolBar *bar = p->findChild<QToolBar *>();
    QVERIFY(bar);
    int pictures = 0;
    for (QAction *action : bar->actions()) {
        // Separators have no picture, and a QWidgetAction puts a widget into the bar in place of a
        // button, so neither is asked for an icon.
        if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
            continue;
        QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
        ++pictures;
    }
    // The fixed count keeps the loop from passing over an empty bar. Adding or removing a button
    // means changing this number.
    QCOMPARE(pictures, 11);
}

void tst_Camvex::openDevice_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("empty name: first") << QString() << "Cam A";
    QTest::newRow("present") << "Cam B" << "Cam B";
    // An unknown name is not an error: the opening succeeds on the first camera and, as the last
    // check of openDevice shows, without a message.
    QTest::newRow("absent: first kept") << "Cam Z" << "Cam A";
}

void tst_Camvex::openDevice()
{
    QFETCH(QString, asked);
    QFETCH(QString, chosen);
    SimulatedCamera::setCameras({camera("Cam A"), camera("Cam B")});
    VideoInterface *p = plugin();
    QString path = QStringLiteral("/tmp");
    QVERIFY(p->openDevice(nullptr, path, asked));
    QCOMPARE(combo("deviceCombo")->currentText(), chosen);
    cameraInfos infos;
    QVERIFY(p->getCameraInfos(&infos));
    // The name is checked in the list and in the camera's own infos, since the list could show one
    // camera while another is open.
    QCOMPARE(infos.cameraModel, chosen);
    QCOMPARE(s_warnings, QStringList());
}

void tst_Camvex::noCamera()
{
    SimulatedCamera::setCameras({});
    VideoInterface *p = plugin();
    QSignalSpy errors(p, &VideoInterface::errored);
    QString path;
    QVERIFY(!p->openDevice(nullptr, path, QString()));
    // The operator gets one message and the host one errored signal, besides the false result.
    QCOMPARE(s_warnings, QStringList({"Connexion Failed : No Camera !"}));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).value<long>(), 1L);
}

void tst_Camvex::gameCaptureEndsOn4K()
{
    // Two passes give four entries: 1920x1080, 3840x2160 and the same two again, at indexes 0 to
    // 3.
    std::vector<CaptureFormat> formats;
    for (int repeat = 0; repeat < 2; ++repeat)
        for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
            formats.push_back(discrete(V4L2_PIX_FMT_BGR32, w, h));
    SimulatedCamera::setCameras({camera("Cam A"), camera("AVerMedia Game Capture 4K60 Pro", formats)});
    VideoInterface *p = plugin();
    QSignalSpy images(p, &VideoInterface::qimage);
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QComboBox *devices = combo("deviceCombo");
    QComboBox *formatList = combo("formatCombo");
    // With an empty name openDevice otherwise takes the first camera, as the test openDevice
    // shows; here the second one is chosen for its name.
    QCOMPARE(devices->currentText(), QStringLiteral("AVerMedia Game Capture 4K60 Pro"));
    QCOMPARE(formatList->currentText(), QStringLiteral("3840x2160 32Bit 30f RGB32"));
    // Repeats stay in the list (indexes are the engine's) but take no room.
    QStringList shown;
    // A repeat keeps its index and has a size hint of 0 by 0. Of the four entries two are left to
    // be seen. Removing repeats from the list would shift the indexes handed to the engine.
    for (int i = 0; i < formatList->count(); ++i)
        if (formatList->itemData(i, Qt::SizeHintRole).toSize() != QSize(0, 0))
            shown << formatList->itemText(i);
    QCOMPARE(shown, QStringList({"1920x1080 32Bit 30f RGB32", "3840x2160 32Bit 30f RGB32"}));
    QVERIFY(!images.isEmpty());
    // The spy stores the pointer, not the picture. Reading it here relies on the plug-in keeping
    // the announced image alive after the signal.
    QCOMPARE(images.last().at(1).value<QImage *>()->size(), QSize(3840, 2160));
}

void tst_Camvex::mjpgSwitchesToYuy2()
{
    // The list begins with MJPEG 640x480, yet the opening must end on index 2, YUY2 800x600, ahead
    // of the smaller YUY2 entry behind it.
    SimulatedCamera::setCameras({camera("Cam M", {discrete(V4L2_PIX_FMT_MJPEG, 640, 480), discrete(V4L2_PIX_FMT_MJPEG, 800, 600),
                                                  discrete(V4L2_PIX_FMT_YUYV, 800, 600), discrete(V4L2_PIX_FMT_YUYV, 640, 480)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QVERIFY2(combo("formatCombo")->currentText().endsWith(QLatin1String("YUY2")), qPrintable(combo("formatCombo")->currentText()));
    QVERIFY(combo("formatCombo")->currentText().startsWith(QLatin1String("800x600")));
}

void tst_Camvex::deviceSelectOnlyAfterAnOpening()
{
    SimulatedCamera::setCameras({camera("Cam A"), camera("Cam B")});
    VideoInterface *p = plugin();
    QSignalSpy values(p, &VideoInterface::valuechange);
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    // Filling the device list during the opening changes its current index too, and that must not
    // reach the host as a choice of the operator.
    QCOMPARE(values.size(), 0);
    combo("deviceCombo")->setCurrentIndex(1);
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).at(1).toString(), QStringLiteral("DEVICESELECT"));
    QCOMPARE(values.at(0).at(2).value<QVariant>().toString(), QStringLiteral("Cam B"));
}

void tst_Camvex::startTwiceStartsOnce()
{
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QSignalSpy started(p, &VideoInterface::started);
    QSignalSpy stopped(p, &VideoInterface::stopped);
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    // The second call must neither start again nor announce a start, and the same holds for the
    // second stop below. A host may count these signals in pairs.
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QCOMPARE(started.size(), 1);
    // The device cannot be changed while frames are coming; the list is usable again after the
    // stop.
    QVERIFY(!combo("deviceCombo")->isEnabled());
    p->stopAcquisition();
    p->stopAcquisition();
    QCOMPARE(stopped.size(), 1);
    QVERIFY(combo("deviceCombo")->isEnabled());
}

void tst_Camvex::commands()
{
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    // Commands that are not known give false and no message. For the binning command below true
    // means that it was recognised, although this camera cannot do it and the operator is told so.
    QVERIFY(!p->runCommand(QStringLiteral("UP")));
    QVERIFY(!p->runCommand(QStringLiteral("Flip")));
    QVERIFY(!p->runCommand(QStringLiteral("AutoExposure_ON/OFF")));
    QCOMPARE(s_warnings, QStringList());
    QVERIFY(p->runCommand(QStringLiteral("Binning2x2_ON")));
    QCOMPARE(s_warnings, QStringList({"Binning Not Available for this camera !"}));
}

void tst_Camvex::cameraInfosFillAllButReserved()
{
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    cameraInfos infos;
    // The fields start with values that a proper filling would not leave: 77 has to survive, 5 has
    // to become 0, and no -9 may remain where the array is read below.
    infos.reserved = 77;
    infos.size = 5;
    std::fill(std::begin(infos.values), std::end(infos.values), -9);
    QVERIFY(p->getCameraInfos(&infos));
    QCOMPARE(infos.reserved, 77);
    QCOMPARE(infos.size, 0);
    QCOMPARE(infos.moduleName, QStringLiteral("Camvex"));
    QCOMPARE(infos.cameraModel, QStringLiteral("Simulated Camera"));
    // This is the focus of an opening without a calibration. With one, its own focus is reported,
    // as calibrationExchangesCameraValues shows.
    QCOMPARE(infos.focus, 53248.0);
    QCOMPARE(infos.imageWidth, 640);
    QCOMPARE(infos.imageHeight, 480);
    QCOMPARE(infos.count, 32);
    QCOMPARE(infos.values[1], 100);  // the simulated camera's contrast
    // Index 47 lies beyond the 32 counted values. It has to be 0 and not the -9 from above: the
    // rest of the array is written too.
    QCOMPARE(infos.values[47], 0);
}

void tst_Camvex::firstAnnouncementIsBlack()
{
    VideoInterface *p = plugin();
    QSignalSpy images(p, &VideoInterface::qimage);
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    // No startVideo was called: opening the device is enough to announce a picture, so a host has
    // one of the right size before the first frame.
    QVERIFY(!images.isEmpty());
    const QImage *shown = images.first().at(1).value<QImage *>();
    QCOMPARE(shown->size(), QSize(640, 480));
    // Comparing two QImages also compares their formats, so the black picture is made in RGB32
    // like the one announced.
    QImage black(shown->size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(*shown, black);
}

void tst_Camvex::framesArriveUpright()
{
    SimulatedCamera::setCameras({camera("Cam R", {discrete(V4L2_PIX_FMT_BGR32, 640, 480)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QList<QImage> frames;
    // The plug-in may fill the same buffer again after the signal, so each frame is copied while
    // the signal is being handled.
    connect(p, &VideoInterface::streamimage, this, [&](void *, QImage *image) { frames << image->copy(); });
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 30000);
    p->stopAcquisition();
    // The first emission already carries a frame, upright as the generator drew it.
    const QImage &first = frames.first().convertToFormat(QImage::Format_ARGB32);
    // The generator draws the frame's number into the picture. Reading it back, where a negative
    // result means unreadable, tells which picture to draw again for the comparison.
    const int64_t index = SimulatedCamera::readFrameIndex(first.constBits(), first.width(), first.height(), int(first.bytesPerLine()));
    QVERIFY(index >= 0);
    const std::vector<uint8_t> drawn = SimulatedCamera::renderPicture(640, 480, uint32_t(index));
    // This QImage only wraps the bytes of drawn, so drawn must live as long as the image is used.
    QImage expected(drawn.data(), 640, 480, 640 * 4, QImage::Format_ARGB32);
    QCOMPARE(first, expected.copy());
}

// The receiver takes 80 ms a frame while the format flips between two sizes every 20 frames:
// every frame it sees is one whole picture of the generator, the rest are counted drops.
void tst_Camvex::slowReceiverSeesWholeFrames()
{
    SimulatedCamera::setCameras({camera("Cam S", {discrete(V4L2_PIX_FMT_BGR32, 640, 480), discrete(V4L2_PIX_FMT_BGR32, 1920, 1080)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    int seen = 0;
    int torn = 0;
    QSet<int> widths;
    connect(p, &VideoInterface::streamimage, this, [&](void *, QImage *image) {
        // At 30 frames/s about two more frames arrive in these 80 ms. The wait comes before the
        // pixels are read, so a buffer that was written again in the meantime would be seen as
        // torn.
        QThread::msleep(80);
        const QImage frame = image->convertToFormat(QImage::Format_ARGB32);
        const int64_t index = SimulatedCamera::readFrameIndex(frame.constBits(), frame.width(), frame.height(), int(frame.bytesPerLine()));
        // A negative number would turn into a huge one as uint32_t, so 0 is drawn instead; the
        // condition below counts such a frame as torn whatever was drawn.
        const std::vector<uint8_t> drawn = SimulatedCamera::renderPicture(frame.width(), frame.height(), uint32_t(qMax<int64_t>(index, 0)));
        if (index < 0 || QImage(drawn.data(), frame.width(), frame.height(), frame.width() * 4, QImage::Format_ARGB32) != frame)
            ++torn;
        widths << frame.width();
        if (++seen % 20 == 0) {
            // The restart waits for the event loop, because stopping and changing the format
            // inside the streamimage handler would pull the frame away from under the signal being
            // sent.
            QTimer::singleShot(0, p, [&, p] {
                p->stopAcquisition();
                QComboBox *formats = combo("formatCombo");
                // One minus the index swaps 0 and 1, which works for exactly two formats.
                formats->setCurrentIndex(1 - formats->currentIndex());
                QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
            });
        }
    });
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    // Flips are due after frames 20, 40 and 60, so 70 frames cross three of them. At 80 ms each
    // this takes at least 5.6 s.
    QTRY_VERIFY_WITH_TIMEOUT(seen >= 70, 60000);
    p->stopAcquisition();
    QCOMPARE(torn, 0);
    QCOMPARE(widths, QSet<int>({640, 1920}));
    quint64 dropped = 0;
    // The method is called by name through the meta-object, so the type in Q_RETURN_ARG must match
    // its return type. Drops above 0 prove that the receiver was slow enough for the test to mean
    // anything.
    QVERIFY(QMetaObject::invokeMethod(p, "droppedFrames", Q_RETURN_ARG(quint64, dropped)));
    QVERIFY(dropped > 0);
}

void tst_Camvex::snapshotStaysPutWhileFramesFlow()
{
    SimulatedCamera::setCameras({camera("Cam R", {discrete(V4L2_PIX_FMT_BGR32, 640, 480)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QSignalSpy images(p, &VideoInterface::qimage);
    int frames = 0;
    connect(p, &VideoInterface::streamimage, this, [&] { ++frames; });
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, 30000);
    // Forgets what came before, so that the next announcement counted is the snapshot's own.
    images.clear();
    QVERIFY(QMetaObject::invokeMethod(p, "toMesures"));
    QCOMPARE(images.size(), 1);
    const QImage *shot = images.at(0).at(1).value<QImage *>();
    // A deep copy to compare with later. After five more frames the picture behind the announced
    // pointer must still equal it, which fails if the snapshot shares a buffer with the live
    // frames.
    const QImage kept = shot->copy();
    const int at = frames;
    QTRY_VERIFY_WITH_TIMEOUT(frames >= at + 5, 30000);
    p->stopAcquisition();
    QCOMPARE(*shot, kept);
}

void tst_Camvex::settingsFilesFromTheWindow()
{
    // The name holds slashes, dots and a letter outside ASCII. Used as it is, "/../" would lead
    // out of the camera folder; in the proposed name each slash becomes an underscore, while the
    // dots and the letter stay.
    SimulatedCamera::setCameras({camera("Kamera Ω/../x"), camera("Other")});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    const QString home = qEnvironmentVariable("OPTRIX_HOME");
    // The suffix is in capitals on purpose: .CAM is accepted like .cam.
    s_fileAnswer = home + QStringLiteral("/X.CAM");
    QVERIFY(QMetaObject::invokeMethod(p, "CameraToXML"));
    QCOMPARE(s_fileStart, home + QStringLiteral("/Cameras/Kamera Ω_.._x.cam"));
    QVERIFY(QFile::exists(s_fileAnswer));

    // Loading onto the camera that wrote it asks nothing; onto another, it asks, and Apply loads.
    s_questions.clear();
    QVERIFY(QMetaObject::invokeMethod(p, "CameraFromXML"));
    QCOMPARE(s_questions, QStringList());
    combo("deviceCombo")->setCurrentIndex(1);
    s_apply = false;
    QVERIFY(QMetaObject::invokeMethod(p, "CameraFromXML"));
    QCOMPARE(s_questions, QStringList({"Camera model doesn't match.\nDo you want to apply settings?"}));
    s_apply = true;
    QVERIFY(QMetaObject::invokeMethod(p, "CameraFromXML"));
    // Two questions in all: one for the refused loading and one for the accepted one.
    QCOMPARE(s_questions.size(), 2);

    // A name without the suffix is neither written nor read, and says nothing.
    s_fileAnswer = home + QStringLiteral("/plain");
    QVERIFY(QMetaObject::invokeMethod(p, "CameraToXML"));
    QVERIFY(!QFile::exists(s_fileAnswer));
    // A file that is no camera file says so.
    s_fileAnswer = home + QStringLiteral("/empty.cam");
    QFile empty(s_fileAnswer);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(QMetaObject::invokeMethod(p, "CameraFromXML"));
    // The only message of the whole test, so the attempt with the name without a suffix before it
    // was silent as well.
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY(s_warnings.first().contains(QLatin1String("cannot be read")));
}

void tst_Camvex::calibrationExchangesCameraValues()
{
    VideoInterface *p = plugin();
    QString path;
    // Opening applies the calibration it is given: a fresh one takes the camera's values.
    Calibration calibration;
    // Zoom and focus travel the other way from the camera's values: they are taken from the
    // calibration and appear in getCameraInfos, while names, count and values are written into it.
    calibration.cameraState.zoom = 12.0;
    calibration.cameraState.focus = 4100.0;
    QVERIFY(p->openDevice(&calibration, path, QString()));
    QCOMPARE(calibration.cameraState.moduleName, QStringLiteral("Camvex"));
    QCOMPARE(calibration.cameraState.cameraModel, QStringLiteral("Simulated Camera"));
    QCOMPARE(calibration.cameraState.count, 32);
    QCOMPARE(calibration.cameraState.values[1], 100);  // contrast
    cameraInfos infos;
    p->getCameraInfos(&infos);
    QCOMPARE(infos.zoom, 12.0);
    QCOMPARE(infos.focus, 4100.0);

    // A calibration made with another camera: asked, and only Apply takes its values.
    Calibration other;
    other.cameraState.cameraModel = QStringLiteral("Other");
    other.cameraState.count = 32;
    other.cameraState.values[1] = 150;
    s_questions.clear();
    s_apply = false;
    // A refusal is no failure: the call still returns true, and the contrast stays at 100.
    QVERIFY(p->applyCameraSettings(&other, false));
    QCOMPARE(s_questions.size(), 1);
    cameraInfos values;
    p->getCameraValues(&values);
    QCOMPARE(values.values[1], 100);
    // Named again so that the second call meets a foreign camera whatever the first one left in
    // the calibration. The last check shows that accepting puts the own camera's name there.
    other.cameraState.cameraModel = QStringLiteral("Other");
    s_apply = true;
    QVERIFY(p->applyCameraSettings(&other, false));
    p->getCameraValues(&values);
    QCOMPARE(values.values[1], 150);
    QCOMPARE(other.cameraState.cameraModel, QStringLiteral("Simulated Camera"));
}

void tst_Camvex::recordingDialogDefaults()
{
    newUserHome();
    // The camera runs at 25 frames/s and not at the helper's 30, so the 25 expected in the dialog
    // must come from the camera.
    SimulatedCamera::setCameras({camera("Cam HD", {discrete(V4L2_PIX_FMT_BGR32, 1920, 1080, 25)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QSpinBox *frequency = child<QSpinBox>(p, "frequencySpinBox");
    QAction *recordAction = child<QAction>(p, "recordAction");
    QVERIFY(recordAction && recordAction->isEnabled());

    // Earlier choices are forgotten at every opening; the stored zero minutes show as 1.
    int opened = 0;
    s_dialogAnswer = [&](QDialog *d) {
        // A failed check inside the lambda leaves only the lambda, before OK is clicked. The count
        // outside shows that the dialog came at all, and the checks for an armed recording show
        // that it was accepted.
        ++opened;
        QCOMPARE(d->windowTitle(), QStringLiteral("Recording"));
        QCOMPARE(child<QLineEdit>(d, "lineEditBANDWIDTH")->text(), QStringLiteral("1728"));
        QCOMPARE(child<QSpinBox>(d, "spinBoxGOPSIZE")->value(), 50);
        QCOMPARE(child<QSpinBox>(d, "spinBoxFPS")->value(), 25);
        QCOMPARE(child<QComboBox>(d, "comboBoxPROFILE")->currentText(), QStringLiteral("H264VProfile_Main"));
        QCOMPARE(child<QComboBox>(d, "comboBoxPROFILE")->count(), 3);
        QCOMPARE(child<QSpinBox>(d, "spinBoxHOURS")->value(), 0);
        QCOMPARE(child<QSpinBox>(d, "spinBoxMINUTES")->value(), 1);
        QCOMPARE(child<QSpinBox>(d, "spinBoxSECONDS")->value(), 0);
        QCOMPARE(child<QSpinBox>(d, "spinBoxFILESIZE")->value(), 999);
        QVERIFY(!child<QComboBox>(d, "comboBoxCODEC")->isEnabled());
        QVERIFY(!child<QSpinBox>(d, "spinBoxFILESIZE")->isEnabled());
        QPushButton *ok = child<QPushButton>(d, "pushButtonOK");
        QVERIFY(ok->isEnabled());
        // An empty bandwidth would record at rate 0: OK waits for a valid one.
        QLineEdit *bandwidth = child<QLineEdit>(d, "lineEditBANDWIDTH");
        bandwidth->clear();
        QVERIFY(!ok->isEnabled());
        // Typed key by key, so the field's own input rules take part. Whatever they let through of
        // 40001 must not enable OK.
        QTest::keyClicks(bandwidth, QStringLiteral("40001"));
        QVERIFY(!ok->isEnabled());
        bandwidth->setText(QStringLiteral("900"));
        QVERIFY(ok->isEnabled());
        // Leaves 900 and 7 behind in an accepted dialog, so that the next opening can prove they
        // are forgotten.
        child<QSpinBox>(d, "spinBoxGOPSIZE")->setValue(7);
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    QVERIFY(QMetaObject::invokeMethod(p, "opRecord"));
    QCOMPARE(opened, 1);
    QVERIFY(!frequency->isEnabled()); // armed
    // Armed: the action opens nothing more until the recording ends.
    recordAction->trigger();
    QCOMPARE(opened, 1);
    // Stopping the acquisition ends the recording; starting again records nothing.
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    p->stopAcquisition();
    QVERIFY(frequency->isEnabled());

    // While the acquisition runs the settings can be looked at, reset and cancelled, not accepted.
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    s_dialogAnswer = [&](QDialog *d) {
        ++opened;
        // Back to 1728 although the first dialog was accepted with 900.
        QCOMPARE(child<QLineEdit>(d, "lineEditBANDWIDTH")->text(), QStringLiteral("1728"));
        QVERIFY(!child<QPushButton>(d, "pushButtonOK")->isEnabled());
        // Changes the value first, since a reset button that does nothing would otherwise pass
        // unnoticed.
        child<QSpinBox>(d, "spinBoxGOPSIZE")->setValue(9);
        QTest::mouseClick(child<QPushButton>(d, "pushButtonRESET"), Qt::LeftButton);
        QCOMPARE(child<QSpinBox>(d, "spinBoxGOPSIZE")->value(), 50);
        QTest::mouseClick(child<QPushButton>(d, "pushButtonCANCEL"), Qt::LeftButton);
    };
    recordAction->trigger();
    QCOMPARE(opened, 2);
    // Cancelling arms nothing, even after fields were changed.
    QVERIFY(frequency->isEnabled());
    p->stopAcquisition();
    QCOMPARE(s_warnings, QStringList());
}

// One real recording at 15 of the camera's 30 frames/s: it ends by itself 9 to 10 s after the
// start while the acquisition goes on, and other tools read it as the window showed it.
void tst_Camvex::recordsTenSeconds()
{
    newUserHome();
    SimulatedCamera::setCameras({camera("Cam R", {discrete(V4L2_PIX_FMT_BGR32, 640, 480, 30)})});
    VideoInterface *p = plugin();
    // The limit is half the camera's rate, so every second frame is left out and the file must
    // still report 15/1.
    QVERIFY(armRecording(p, 10, 15));
    QSpinBox *frequency = child<QSpinBox>(p, "frequencySpinBox");
    QVERIFY(!frequency->isEnabled());
    QImage shown;
    const QMetaObject::Connection watching =
        connect(p, &VideoInterface::streamimage, this, [&](void *, QImage *image) { shown = image->copy(); });
    // Counted from the start's end: the encoder and the camera are running then.
    QElapsedTimer clock;
    const QMetaObject::Connection starting =
        connect(p, &VideoInterface::started, this, [&clock] { clock.start(); });
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    disconnect(starting);
    // A valid clock shows that started was sent before startVideo returned.
    QVERIFY(clock.isValid());
    // The spin box is enabled again when the recording has ended by itself; the test has not
    // stopped anything at this point.
    QTRY_VERIFY_WITH_TIMEOUT(frequency->isEnabled(), 60000);
    const qint64 took = clock.elapsed();
    // Not before its time; how late the last tick comes is the machine's load (the file's own
    // length below is the recording's).
    QVERIFY2(took >= 9000, qPrintable(QString::number(took)));
    QVERIFY(child<QAction>(p, "recordAction")->isEnabled());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+ : \\d+ -MB \\d+$")).match(child<QLabel>(p, "statusLabel")->text()).hasMatch());
    p->stopAcquisition();
    disconnect(watching);
    // The picture shown last, taken after the stop when no newer one can replace it. It is
    // compared with a decoded frame below.
    const QImage lastShown = shown;
    QCOMPARE(s_warnings, QStringList());

    const QString file = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Camvex_0.mp4");
    // The tools are asked for only now, so that the checks above run on a machine without them
    // too.
    if (!installed("ffprobe") || !installed("ffmpeg"))
        QSKIP("ffmpeg and ffprobe are not installed (scripts/setup.sh installs them)");
    QMap<QString, QString> info;
    QString why;
    QVERIFY2(probe(file, info, why), qPrintable(why));
    QCOMPARE(info.value("codec_name"), QStringLiteral("h264"));
    QCOMPARE(info.value("width"), QStringLiteral("640"));
    QCOMPARE(info.value("height"), QStringLiteral("480"));
    QCOMPARE(info.value("r_frame_rate"), QStringLiteral("15/1"));
    const double duration = info.value("duration").toDouble();
    qInfo("recording ended after %lld ms; file lasts %s s", took, qPrintable(info.value("duration")));
    QVERIFY2(duration >= 8.5 && duration <= 10.5, qPrintable(info.value("duration")));

    // A decoded frame stands as the window showed the frames: not upside down, not reversed.
    QProcess ffmpeg;
    // Seeks to 2 s and writes one frame as raw BGRA bytes to the standard output, which gives 640
    // * 480 * 4 = 1228800 bytes.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-ss", "2", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                                            "-pix_fmt", "bgra", "-"});
    QVERIFY(ffmpeg.waitForFinished(30000));
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    QCOMPARE(raw.size(), 640 * 480 * 4);
    // The image borrows the bytes of raw, which therefore has to stay unchanged while decoded is
    // in use.
    const QImage decoded(reinterpret_cast<const uchar *>(raw.constData()), 640, 480, 640 * 4, QImage::Format_RGB32);
    // The decoded frame and the last one shown were taken at different moments and one went
    // through the encoder, so they are close but not equal. A mean difference below 8 of 255 is
    // let through.
    const double same = meanDifference(decoded, lastShown);
    QVERIFY2(same < 8, qPrintable(QString::number(same)));
    // A picture with little detail would resemble its own mirror image. A difference of 2 the
    // right way round therefore demands more than 8 against the picture turned upside down, and
    // the next line asks the same for left and right.
    QVERIFY(same * 4 < meanDifference(decoded, lastShown.mirrored(false, true)));
    QVERIFY(same * 4 < meanDifference(decoded, lastShown.mirrored(true, false)));
}

void tst_Camvex::dialogKeepsTheDuration_data()
{
    QTest::addColumn<QList<int>>("set");
    QTest::addColumn<bool>("record");
    QTest::newRow("0:0:5, recorded") << QList<int>{0, 0, 5} << true;
    QTest::newRow("0:2:0") << QList<int>{0, 2, 0} << false;
    QTest::newRow("1:0:30") << QList<int>{1, 0, 30} << false;
}

// The dialog opens on the duration it holds, and OK without a change records that long.
void tst_Camvex::dialogKeepsTheDuration()
{
    QFETCH(QList<int>, set);
    QFETCH(bool, record);
    newUserHome();
    SimulatedCamera::setCameras({camera("Cam D", {discrete(V4L2_PIX_FMT_BGR32, 320, 240, 30)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    QSpinBox *frequency = child<QSpinBox>(p, "frequencySpinBox");
    const char *const boxes[] = {"spinBoxHOURS", "spinBoxMINUTES", "spinBoxSECONDS"};
    s_dialogAnswer = [&](QDialog *d) {
        // The row's numbers and the box names are both in the order hours, minutes, seconds.
        for (int i = 0; i < 3; ++i)
            child<QSpinBox>(d, boxes[i])->setValue(set[i]);
        QTest::mouseClick(child<QPushButton>(d, "pushButtonOK"), Qt::LeftButton);
    };
    QVERIFY(QMetaObject::invokeMethod(p, "opRecord"));
    // Armed; a start and a stop of the acquisition end that recording at once.
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    p->stopAcquisition();
    QVERIFY(frequency->isEnabled());

    QList<int> shown;
    s_dialogAnswer = [&](QDialog *d) {
        for (const char *box : boxes)
            shown << child<QSpinBox>(d, box)->value();
        QTest::mouseClick(child<QPushButton>(d, "pushButtonOK"), Qt::LeftButton);
    };
    QVERIFY(QMetaObject::invokeMethod(p, "opRecord"));
    QCOMPARE(shown, set);
    // Rows of 2 minutes and of an hour would take that long to record, so they end once the dialog
    // has shown the right duration; arming is undone by the start and stop.
    if (!record) {
        QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
        p->stopAcquisition();
        return;
    }
    // For the recorded row 0:0:5 this is 5 s, which gives a wait of up to 25 s and a movie between
    // 3.5 and 5.5 s.
    const int seconds = set[0] * 3600 + set[1] * 60 + set[2];
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QTRY_VERIFY_WITH_TIMEOUT(frequency->isEnabled(), 1000 * (seconds + 20));
    p->stopAcquisition();
    QCOMPARE(s_warnings, QStringList());
    if (!installed("ffprobe"))
        QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
    QMap<QString, QString> info;
    QString why;
    // Number 0 went to the recording that was started and stopped at once above.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Camvex_1.mp4");
    QVERIFY2(probe(file, info, why), qPrintable(why));
    const double duration = info.value("duration").toDouble();
    QVERIFY2(duration >= seconds - 1.5 && duration <= seconds + 0.5, qPrintable(info.value("duration")));
}

// A view that takes longer than a frame's time per frame: the frames the camera delivered and the
// frame path could not hold reach neither the view nor the movie, and the progress counts them.
void tst_Camvex::slowViewsLossesShowAsDropped()
{
    newUserHome();
    SimulatedCamera::setCameras({camera("Cam D", {discrete(V4L2_PIX_FMT_BGR32, 640, 480, 30)})});
    VideoInterface *p = plugin();
    QVERIFY(armRecording(p, 3, 30));
    QSpinBox *frequency = child<QSpinBox>(p, "frequencySpinBox");
    const QMetaObject::Connection slow =
        connect(p, &VideoInterface::streamimage, this, [](void *, QImage *) { QThread::msleep(100); });
    // The counter may already hold something, so the test looks at its growth during the recording
    // and not at its value.
    quint64 droppedBefore = 0;
    QVERIFY(QMetaObject::invokeMethod(p, "droppedFrames", Q_RETURN_ARG(quint64, droppedBefore)));
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QTRY_VERIFY_WITH_TIMEOUT(frequency->isEnabled(), 60000);
    quint64 droppedAfter = 0;
    QVERIFY(QMetaObject::invokeMethod(p, "droppedFrames", Q_RETURN_ARG(quint64, droppedAfter)));
    p->stopAcquisition();
    disconnect(slow);
    QVERIFY(droppedAfter > droppedBefore);
    const QRegularExpressionMatch progress =
        QRegularExpression(QStringLiteral("^(\\d+) : (\\d+) -MB \\d+$")).match(child<QLabel>(p, "statusLabel")->text());
    QVERIFY2(progress.hasMatch(), qPrintable(child<QLabel>(p, "statusLabel")->text()));
    const quint64 shownDropped = progress.captured(2).toULongLong();
    QVERIFY2(shownDropped > 0, qPrintable(progress.captured(0)));
    QCOMPARE(s_warnings, QStringList());
}

// A camera that loses every 7th frame before the frame path (a driver's sequence gaps): the window
// shows at the end as dropped the ticks of the movie's rate from its first frame to its last that
// hold no frame, as the movie's frame times and the frame numbers in its pictures tell. Below the
// camera's rate the limit's thinning is no loss: a lost frame counts only when no other frame of
// the camera's took its tick. A limit at the camera's rate or above thins nothing.
void tst_Camvex::cameraLossesShowAsDropped_data()
{
    QTest::addColumn<int>("cameraFps");
    QTest::addColumn<int>("limit");
    QTest::newRow("limit above the camera's rate") << 25 << 30;
    QTest::newRow("limit at the camera's rate") << 30 << 30;
    QTest::newRow("limit 25 of 30") << 30 << 25;
    QTest::newRow("limit 15 of 30") << 30 << 15;
    QTest::newRow("limit 10 of 30") << 30 << 10;
}

void tst_Camvex::cameraLossesShowAsDropped()
{
    QFETCH(int, cameraFps);
    QFETCH(int, limit);
    newUserHome();
    SimulatedCameraSetup gaps = camera("Cam G", {discrete(V4L2_PIX_FMT_BGR32, 640, 480, uint32_t(cameraFps))});
    // Frames 6, 13, 20 and so on are lost: the numbers that leave 6 when divided by 7, which the
    // loop below looks for in the movie.
    gaps.sequenceGapEvery = 7;
    SimulatedCamera::setCameras({gaps});
    VideoInterface *p = plugin();
    QVERIFY(armRecording(p, 3, limit));
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QTRY_VERIFY_WITH_TIMEOUT(child<QSpinBox>(p, "frequencySpinBox")->isEnabled(), 60000);
    p->stopAcquisition();
    QCOMPARE(s_warnings, QStringList());
    quint64 shownFrames = 0;
    quint64 shownDropped = 0;
    QVERIFY2(shownProgress(p, shownFrames, shownDropped), qPrintable(child<QLabel>(p, "statusLabel")->text()));

    if (!installed("ffmpeg") || !installed("ffprobe"))
        QSKIP("ffmpeg and ffprobe are not installed (scripts/setup.sh installs them)");
    QList<movieframes::Frame> frames;
    QString why;
    QVERIFY2(movieframes::read(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Camvex_0.mp4"),
                               640, frames, why),
             qPrintable(why));
    // More than one second's worth of frames, for example over 15 for the limit of 15; a nearly
    // empty movie would make the comparison of losses meaningless.
    QVERIFY(frames.size() > qMin(limit, cameraFps));
    QCOMPARE(quint64(frames.size()), shownFrames);
    // The ticks follow the slower of the two rates. With a limit of 30 over a camera of 25 there
    // are 25 a second, since the camera could not fill more and empty ticks would look like
    // losses.
    const QList<qint64> ticks = movieframes::ticks(frames, qMin(limit, cameraFps));
    QList<qint64> numbers;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        numbers << frames[i].number;
        QVERIFY2(frames[i].number >= 0, "a frame number could not be read");
        // The camera's losses are real: none of them is in the movie.
        QVERIFY2(frames[i].number % 7 != 6, qPrintable(QString::number(frames[i].number)));
        // Numbers and ticks must both rise from frame to frame: no picture is stored twice, none
        // is out of order and no two share a tick.
        if (i > 0) {
            QVERIFY2(frames[i].number > frames[i - 1].number && ticks[i] > ticks[i - 1],
                     qPrintable(QStringLiteral("frame %1 on tick %2 after frame %3 on tick %4")
                                    .arg(frames[i].number).arg(ticks[i]).arg(frames[i - 1].number).arg(ticks[i - 1])));
        }
    }
    // Reaching number 30 means that at least the losses 6, 13, 20 and 27 fell within the recorded
    // time.
    QVERIFY2(numbers.last() >= 30, qPrintable(QDebug::toString(numbers)));
    // Ticks count from 0, so a last tick of 89 means 90 ticks; with 78 frames in the file 12 are
    // missing.
    const quint64 missing = quint64(ticks.last() + 1 - frames.size());
    qInfo("frames %lld..%lld, %lld in the file on %lld ticks, %llu dropped shown: %s", numbers.first(), numbers.last(),
          qint64(frames.size()), ticks.last() + 1, shownDropped, qPrintable(QDebug::toString(numbers)));
    QCOMPARE(shownDropped, missing);
}

// The movies folder on a 200 kB file system (a tmpfs in a mount namespace of the test's own): the
// recording ends by itself before the disk is full while the acquisition goes on; the operator is
// told why and where the file is; the file plays with the frames the window counted. The camera
// fills it in real time: a few seconds of its frames beside the 64 KiB kept for the index.
void tst_Camvex::fullDiskTellsTheOperator()
{
    newUserHome();
    // On the ordinary disk the test only starts itself again on the small one, passes on that
    // result and returns. The second run finds itself on the small disk and does the work below.
    if (!smalldisk::onSmallDisk()) {
        QByteArray output;
        QVERIFY2(smalldisk::runOnSmallDisk(QStringLiteral("fullDiskTellsTheOperator"), output, QStringLiteral("200k")),
                 output.constData());
        return;
    }
    const QString smallDisk = smalldisk::folder();
    // Makes sure that the movie really goes to the small disk; otherwise the recording would
    // simply run its full time.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation), smallDisk);
    SimulatedCamera::setCameras({camera("Cam F", {discrete(V4L2_PIX_FMT_BGR32, 640, 480, 30)})});
    VideoInterface *p = plugin();
    // Asks for 30 s, more than the disk can hold, so an end within 25 s below cannot come from the
    // set duration.
    QVERIFY(armRecording(p, 30, 30));
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(child<QSpinBox>(p, "frequencySpinBox")->isEnabled(), 60000);
    QVERIFY2(clock.elapsed() < 25000, "the recording ran its whole time");
    p->stopAcquisition();
    const QString file = smallDisk + QStringLiteral("/Camvex_0.mp4");
    QCOMPARE(s_warnings.size(), 1);
    qInfo("%s", qPrintable(s_warnings.first()));
    QVERIFY2(s_warnings.first().contains(QLatin1String("stopped: not enough room left for the index")),
             qPrintable(s_warnings.first()));
    // The message shows the path with the platform's own separators, so the expected path is
    // converted the same way.
    QVERIFY2(s_warnings.first().contains(QDir::toNativeSeparators(file)), qPrintable(s_warnings.first()));
    quint64 shownFrames = 0;
    quint64 shownDropped = 0;
    QVERIFY2(shownProgress(p, shownFrames, shownDropped), qPrintable(child<QLabel>(p, "statusLabel")->text()));
    QVERIFY(shownFrames > 30);

    if (!installed("ffprobe"))
        QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
    QMap<QString, QString> info;
    QString why;
    QVERIFY2(probe(file, info, why), qPrintable(why));
    // ffprobe decodes every frame it counts, so equal numbers mean that no frame counted by the
    // window was lost when the file was closed early.
    QCOMPARE(info.value("nb_read_frames").toULongLong(), shownFrames);
    qInfo("%s frames, %s s", qPrintable(info.value("nb_read_frames")), qPrintable(info.value("duration")));
}

// A new window counts from 0 again but never overwrites a movie already there.
void tst_Camvex::nextRunKeepsEarlierRecordings()
{
    newUserHome();
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // QFile creates no folders, so the movies folder has to exist before the earlier movie is put
    // into it.
    QVERIFY(QDir().mkpath(movies));
    QFile earlier(movies + QStringLiteral("/Camvex_0.mp4"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier run");
    earlier.close();
    SimulatedCamera::setCameras({camera("Cam R", {discrete(V4L2_PIX_FMT_BGR32, 640, 480, 30)})});
    VideoInterface *p = plugin();
    QVERIFY(armRecording(p, 2, 30));
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QTRY_VERIFY_WITH_TIMEOUT(child<QSpinBox>(p, "frequencySpinBox")->isEnabled(), 30000);
    p->stopAcquisition();
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // The content is compared byte for byte, because a file that was opened anew and left empty
    // would still exist.
    QCOMPARE(earlier.readAll(), QByteArray("an earlier run"));
    if (!installed("ffprobe"))
        QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
    QMap<QString, QString> info;
    QString why;
    // Number 0 is taken, so the recording has to appear under the next one.
    QVERIFY2(probe(movies + QStringLiteral("/Camvex_1.mp4"), info, why), qPrintable(why));
    QCOMPARE(info.value("codec_name"), QStringLiteral("h264"));
}

void tst_Camvex::failedRecordingStartTellsTheOperator()
{
    newUserHome();
    // The movies folder cannot be made: a file holds its place.
    QFile blocker(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VideoInterface *p = plugin();
    // Arming does not touch the folder yet: it succeeds, and the trouble shows only when the
    // acquisition starts.
    QVERIFY(armRecording(p, 5, 30));
    QSignalSpy started(p, &VideoInterface::started);
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY2(s_warnings.first().startsWith(QLatin1String("The recording could not be started")), qPrintable(s_warnings.first()));
    // The acquisition runs without recording.
    QCOMPARE(started.size(), 1);
    // The failed start also ends the armed state, so the frame rate can be set again.
    QVERIFY(child<QSpinBox>(p, "frequencySpinBox")->isEnabled());
    p->stopAcquisition();
}

// The program folder's French translation reaches the window's and the dialog's texts.
void tst_Camvex::frenchTexts()
{
    QTranslator french;
    QVERIFY(french.load(QStringLiteral("Camvex_fr"), QStringLiteral(CAMVEX_TRANSLATIONS)));
    QCoreApplication::installTranslator(&french);
    // Texts are fetched when the window is built, so the one made by init before the translator
    // was installed has to go.
    delete plugin();
    VideoInterface *p = plugin();
    // The finished window keeps its French texts. The translator is taken out before the checks,
    // as a failed check returns at once and would skip this line.
    QCoreApplication::removeTranslator(&french);
    QCOMPARE(child<QAction>(p, "recordAction")->text(), QStringLiteral("&Enregistrer la vidéo"));
    QCOMPARE(p->findChild<QToolBar *>()->windowTitle(), QStringLiteral("&Caméra"));
}

// The format page changes the format (and a recording of the old size ends); without a device
// both pages say they failed.
void tst_Camvex::pinPages()
{
    VideoInterface *p = plugin();
    child<QAction>(p, "pinCaptureAction")->trigger();
    child<QAction>(p, "pinFilterAction")->trigger();
    QCOMPARE(s_warnings, QStringList({"PinProperties Failed !", "PinFilter Failed !"}));
    s_warnings.clear();

    newUserHome();
    SimulatedCamera::setCameras({camera("Cam P", {discrete(V4L2_PIX_FMT_BGR32, 640, 480), discrete(V4L2_PIX_FMT_BGR32, 320, 240)})});
    QVERIFY(armRecording(p, 30, 30));
    QVERIFY(QMetaObject::invokeMethod(p, "startVideo"));
    // Created after the opening, so an image caught here comes from the change of format.
    QSignalSpy images(p, &VideoInterface::qimage);
    // The runner replaces the running of the page: it picks the second format and reports
    // acceptance, all within the trigger below.
    CDSUtils::setDialogRunner([](QDialog &d) {
        d.findChild<QComboBox *>(QStringLiteral("formats"))->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    child<QAction>(p, "pinCaptureAction")->trigger();
    // Taken back at once, so that no later page is answered by this runner.
    CDSUtils::setDialogRunner(nullptr);
    QCOMPARE(combo("formatCombo")->currentIndex(), 1);
    QVERIFY(!images.isEmpty());
    QCOMPARE(images.last().at(1).value<QImage *>()->size(), QSize(320, 240));
    QVERIFY(child<QSpinBox>(p, "frequencySpinBox")->isEnabled()); // the recording ended
    int frames = 0;
    const QMetaObject::Connection counting = connect(p, &VideoInterface::streamimage, this, [&frames] { ++frames; });
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, 30000); // the acquisition runs on
    p->stopAcquisition();
    disconnect(counting);
    QCOMPARE(s_warnings, QStringList());
}

void tst_Camvex::windowTextsShowWhole_data()
{
    QTest::addColumn<QString>("translation");
    QTest::newRow("English") << QString();
    QTest::newRow("French") << "Camvex_fr";
}

// The camera window with its tool bar, the recording settings and the capture's pin pages show
// their texts whole at the default font, in each language shipped.
void tst_Camvex::windowTextsShowWhole()
{
    QFETCH(QString, translation);
    QTranslator translator;
    if (!translation.isEmpty()) {
        QVERIFY(translator.load(translation, QStringLiteral(CAMVEX_TRANSLATIONS)));
        QCoreApplication::installTranslator(&translator);
    }
    // A failed check returns from the middle of the test. The guard removes the translator on each
    // way out, and for the English row, where none was installed, the removal does nothing.
    const auto untranslate = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    delete plugin();
    newUserHome();
    SimulatedCamera::setCameras({camera("Cam T", {discrete(V4L2_PIX_FMT_BGR32, 640, 480), discrete(V4L2_PIX_FMT_BGR32, 320, 240)})});
    VideoInterface *p = plugin();
    QString path;
    QVERIFY(p->openDevice(nullptr, path, QString()));
    p->show();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QStringList clipped = clippedTexts(QList<QWidget *>{p});
    QToolBar *bar = p->findChild<QToolBar *>();
    QVERIFY(bar);
    // When the bar is not visible with the camera window, it is shown and its own top-level window
    // is examined separately.
    if (!bar->isVisible()) {
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar->window()));
        clipped << clippedTexts(QList<QWidget *>{bar->window()});
    }
    QStringList opened;
    // Sizes are final only once a window is on the screen, so each dialog is shown before it is
    // measured. Its title is noted only if it really appeared.
    const auto look = [&](QDialog *d) {
        d->show();
        if (QTest::qWaitForWindowExposed(d))
            opened << d->windowTitle();
        clipped << clippedTexts(QList<QWidget *>{d});
    };
    s_dialogAnswer = [&](QDialog *d) {
        look(d);
        // Rejected after the look, so no recording is armed.
        d->reject();
    };
    QVERIFY(QMetaObject::invokeMethod(p, "opRecord"));
    CDSUtils::setDialogRunner([&](QDialog &d) {
        look(&d);
        return int(QDialog::Rejected);
    });
    child<QAction>(p, "pinCaptureAction")->trigger();
    child<QAction>(p, "pinFilterAction")->trigger();
    // The runner refers to locals of this function and must be gone before they are.
    CDSUtils::setDialogRunner(nullptr);
    // Three windows: the recording settings and the two pin pages. A dialog that did not open has
    // no clipped text either, so the number has to be checked before the list.
    QVERIFY2(opened.size() == 3, qPrintable(opened.join(QStringLiteral(", "))));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// Provides main with the application object that the widgets need. The moc output is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_Camvex)
#include "tst_camvex.moc"
