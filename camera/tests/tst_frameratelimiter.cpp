// The frame-rate limit fed with synthetic frame times.
#include "frameratelimiter.h"

#include <QTest>

class tst_FrameRateLimiter : public QObject
{
    Q_OBJECT
private slots:
    void thinsToTheTarget_data();
    void thinsToTheTarget();
    void firstFrameAfterAPauseIsTaken();
};

void tst_FrameRateLimiter::thinsToTheTarget_data()
{
    QTest::addColumn<int>("cameraFps");
    QTest::addColumn<int>("limit");
    QTest::addColumn<double>("expectedShare");
    // The expected share is the limit divided by the camera's rate.
    QTest::newRow("10 on 30") << 30 << 10 << 1.0 / 3;
    QTest::newRow("15 on 30") << 30 << 15 << 1.0 / 2;
    QTest::newRow("25 on 60") << 60 << 25 << 25.0 / 60;
    QTest::newRow("30 on 30") << 30 << 30 << 1.0;
}

void tst_FrameRateLimiter::thinsToTheTarget()
{
    QFETCH(int, cameraFps);
    QFETCH(int, limit);
    QFETCH(double, expectedShare);
    FrameRateLimiter limiter;
    const double period = 1000.0 / limit;
    const int frames = cameraFps * 20;
    int accepted = 0;
    int afterWarmUp = 0;
    qint32 last = -1;
    for (int i = 0; i < frames; ++i) {
        // Truncating makes the steps uneven, as at 30 fps: 1000, 1033, 1066, 1100.
        const qint32 now = qint32(1000 + i * 1000.0 / cameraFps);  // whole milliseconds
        if (!limiter.accept(limit, now / 1000.0))
            continue;
        ++accepted;
        // The gap check starts with the sixth accepted frame, leaving the limiter time to settle.
        // At a limit of 10 the gap must exceed 50 ms.
        if (last >= 0 && accepted > 5) {
            QVERIFY2(now - last > 0.5 * period, qPrintable(QStringLiteral("gap %1 ms at frame %2").arg(now - last).arg(i)));
            ++afterWarmUp;
        }
        last = now;
    }
    // Over 20 s the shown rate settles on the target within 2 %.
    QVERIFY2(qAbs(double(accepted) / frames - expectedShare) < 0.02 * expectedShare + 1.0 / frames,
             qPrintable(QStringLiteral("%1 of %2").arg(accepted).arg(frames)));
    // Guards against passing without a single gap having been checked.
    QVERIFY(afterWarmUp > 0);
}

void tst_FrameRateLimiter::firstFrameAfterAPauseIsTaken()
{
    FrameRateLimiter limiter;
    // The steady run ends at 10.867 s, so the frame at 60 s follows a pause of about 49 s.
    for (int i = 0; i < 300; ++i)
        limiter.accept(10, (1000 + i * 33) / 1000.0);
    QVERIFY(limiter.accept(10, 60.0));
}

QTEST_APPLESS_MAIN(tst_FrameRateLimiter)
#include "tst_frameratelimiter.moc"
