// Many short streams with every change between them while frames flow to the GUI thread; run
// under ThreadSanitizer by scripts/test.sh (build-tsan).
#include "grabdex.h"
#include "qtcallback.h"
#include "capture/simulatedcamera.h"

#include <linux/videodev2.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <atomic>
#include <mutex>

namespace {

// Fills the free one of two images and lets the GUI thread take the other, as the camera
// plug-in does.
class TwoBuffers : public QtCallBack
{
public:
    void OnReset() override {}
    // Takes the lock because delivery lambdas queued by an earlier stream may still read the
    // images on the GUI thread while they are replaced here.
    void OnFormat(BITMAPINFOHEADER *h) override
    {
        std::lock_guard guard(lock);
        header = *h;
        for (QImage &i : images)
            i = QImage(h->biWidth, h->biHeight, QImage::Format_RGB32);
    }
    bool OnFrame(double, unsigned char *buffer, long length) override
    {
        {
            std::lock_guard guard(lock);
            QImage &target = images[next];
            // A buffer shorter than the image is refused before the copy, which would otherwise
            // read past its end.
            if (length < target.sizeInBytes())
                return false;
            std::memcpy(target.bits(), buffer, size_t(target.sizeInBytes()));
            // After the flip, next names the image to fill next and next ^ 1 the one just filled,
            // which the GUI thread reads.
            next ^= 1;
        }
        ++frames;
        // Posted after the inner block has released the lock. The lambda holds a bare this, so
        // pending events must be run before the object is destroyed.
        QMetaObject::invokeMethod(qApp, [this] {
            std::lock_guard guard(lock);
            shown = images[next ^ 1].pixel(0, 0);
            ++delivered;
        }, Qt::QueuedConnection);
        return true;
    }
    std::mutex lock;
    BITMAPINFOHEADER header{};
    QImage images[2];
    int next = 0;
    QRgb shown = 0;
    std::atomic<int> frames{0};
    // Needs no atomic, unlike frames: it is changed only in the queued lambda and read by the
    // test, both on the GUI thread.
    int delivered = 0;
};

CaptureFormat format(int w, int h)
{
    return CaptureFormat::discrete(V4L2_PIX_FMT_BGR32, w, h, 120);
}

} // namespace

class TestCaptureStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("OPTRIX_CAPTURE", "simulated");
        SimulatedCameraSetup cameraSetup;
        cameraSetup.formats = {format(640, 480), format(320, 240), format(800, 600)};
        SimulatedCamera::setCameras({cameraSetup});
    }
    void cyclesWhileFramesFlow();
};

void TestCaptureStress::cyclesWhileFramesFlow()
{
    // An unset, non-numeric, zero or negative value falls back to 200 cycles.
    const int cycles = qEnvironmentVariableIntValue("OPTRIX_STRESS_CYCLES") > 0
                           ? qEnvironmentVariableIntValue("OPTRIX_STRESS_CYCLES") : 200;
    TwoBuffers a, b;
    auto g = std::make_unique<Grabdex>();
    QVERIFY(g->OnInitGrabdex(&a, nullptr, nullptr));
    for (int i = 0; i < cycles; ++i) {
        // Taken before Run, so the wait further down is met only by a frame that arrived after
        // this point.
        const int before = a.frames + b.frames;
        QCOMPARE(g->Run(), S_OK);
        for (int k = 0; k < 3; ++k) {
            double fps;
            int delivered, refused;
            g->getCounters(&fps, &delivered, &refused);
            g->FixForAcquisition();
            // Changing the receiver must be refused while the stream runs; the same call has to
            // succeed after Stop.
            QVERIFY(!g->Set_QtCallBack(i % 2 ? &a : &b));
            QCoreApplication::processEvents();
            QTest::qSleep(3);
        }
        // Frames flow in every cycle.
        // A loaded machine may take seconds for the first frame of a cycle.
        QTRY_VERIFY_WITH_TIMEOUT(a.frames + b.frames > before, 30000);
        if (i % 7 == 3)
            g->resetCounters();
        QCOMPARE(g->Stop(), S_OK);
        QVERIFY(g->Set_QtCallBack(i % 2 ? &a : &b));
        // Steps through format indexes 0, 1 and 2, so the next cycle starts with another image
        // size and OnFormat has to reallocate.
        QVERIFY(g->setFormat(nullptr, i % 3) >= 0);
        // At i = 49, 99 and so on the engine is closed and replaced by a new one, so set-up and
        // teardown are stressed too.
        if (i % 50 == 49) {
            g->OnCloseGrabdex();
            g = std::make_unique<Grabdex>();
            QVERIFY(g->OnInitGrabdex(&a, nullptr, nullptr));
        }
    }
    g->OnCloseGrabdex();
    // Runs the lambdas still queued, so that delivered can catch up with frames while both
    // receivers are alive.
    QCoreApplication::processEvents();
    // Holds because each cycle waited for at least one new frame.
    QVERIFY(a.frames + b.frames >= cycles);
    QCOMPARE(a.delivered, a.frames.load());
    QCOMPARE(b.delivered, b.frames.load());
}

QTEST_MAIN(TestCaptureStress)
#include "tst_capturestress.moc"
