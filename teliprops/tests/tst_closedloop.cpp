/*
 * Lets AutoGainExposure steer a simulated camera and checks that brightness settles near the set
 * point of 128. settles_data() crosses controller types, starting points and scene brightnesses,
 * and settles() runs once for each row. In the loop a frame is taken, judged by its first byte and
 * given to RunProcessing(), then the resulting gain and exposure go back to the camera before the
 * next frame. The camera handle and the driver must therefore hold the same starting values.
 */
#include "autogainexposure.h"
#include "vuvo/vuvo.h"
#include "vuvo/vuvosim.h"
#include "vuvo/vuvosimframe.h"

#include <QTest>

#include <cmath>
#include <vector>

// The driver holding a simulated camera at its set point, as a host would run it: per frame
// measure, write gain and exposure through the SDK, and nothing else.
class tst_ClosedLoop : public QObject {
  Q_OBJECT
private slots:
  void settles_data();
  void settles();
};

void tst_ClosedLoop::settles_data()
{
  QTest::addColumn<int>("type");
  QTest::addColumn<double>("kGain");
  QTest::addColumn<double>("kExposure");
  QTest::addColumn<double>("gain");
  QTest::addColumn<double>("exposure");
  QTest::addColumn<double>("brightness");
  QTest::addColumn<int>("within");
  QTest::addColumn<int>("crossings");
  const struct { double gain, exposure; const char *name; } starts[] = {
    {1, 5000, "dark"}, {4, 20000, "bright"}, {2, 5000, "middle"}};
  // Six types, three starts and three brightnesses give 54 rows, and the name carries all three so
  // a failing row can be told apart.
  for (int type : {0, 1, 2, 3, 4, 5})
    for (const auto &start : starts)
      for (double c : {0.007, 0.008, 0.009}) {
        const QByteArray name = "type " + QByteArray::number(type) + ", " + start.name + ", c "
            + QByteArray::number(c);
        // Type 1 runs with its own factors and may take 300 frames to settle; the other types get
        // 40.
        if (type == 1)
          QTest::newRow(name.constData()) << type << 2.0 << 20.0 << start.gain << start.exposure << c << 300 << 1;
        else
          QTest::newRow(name.constData()) << type << 0.5 << 100.0 << start.gain << start.exposure << c << 40 << 1;
      }
}

void tst_ClosedLoop::settles()
{
  QFETCH(int, type);
  QFETCH(double, kGain);
  QFETCH(double, kExposure);
  QFETCH(double, gain);
  QFETCH(double, exposure);
  QFETCH(double, brightness);
  QFETCH(int, within);
  QFETCH(int, crossings);

  CameraRecord record{};
  QCOMPARE(vuvoOpen("sim:", &record), VUVO_OK);
  const VuvoCamera cam = record.handle;
  QCOMPARE(vuvoSimSetBrightness(cam, brightness), VUVO_OK);
  VuvoNode gainNode = 0, exposureNode = 0;
  QCOMPARE(vuvoNodeByName(cam, 0, "Gain", &gainNode), VUVO_OK);
  QCOMPARE(vuvoNodeByName(cam, 0, "ExposureTime", &exposureNode), VUVO_OK);
  QCOMPARE(vuvoFloatWrite(cam, gainNode, gain, 1), VUVO_OK);
  QCOMPARE(vuvoFloatWrite(cam, exposureNode, exposure, 1), VUVO_OK);
  // The driver's limits come from the camera's own nodes, so a value inside them should also be
  // accepted when written back.
  double gMin = 0, gMax = 0, xMin = 0, xMax = 0;
  vuvoFloatMin(cam, gainNode, &gMin);
  vuvoFloatMax(cam, gainNode, &gMax);
  vuvoFloatMin(cam, exposureNode, &xMin);
  vuvoFloatMax(cam, exposureNode, &xMax);

  AutoGainExposure age;
  age.SetMaxGain(float(gMax));
  age.SetMinGain(float(gMin));
  age.SetMaxExposure(float(xMax));
  age.SetMinExposure(float(xMin));
  age.SetCurrentGain(float(gain));
  age.SetCurrentExposure(float(exposure));
  age.SetKGain(kGain);
  age.SetKExposure(kExposure);
  age.SetThreshold(0.1);
  age.SetSetpoint(128);
  age.SetALCType(EALCType(type));
  age.SetCurrentGain(float(gain));
  age.SetCurrentExposure(float(exposure));
  age.Set_NumPhotos(8);
  QVERIFY(age.SetDefaultComputeFunc(8));
  age.Set_AutoExposure(true);
  // Drops the two starting writes, so the check after the loop covers the loop's writes alone.
  vuvosim::clearWriteLog(cam);

  const uint32_t w = 64, h = 48;
  std::vector<unsigned char> frame(w * h);
  // Settled from the frame after the last one outside the band.
  int settledAt = 0, signChanges = 0, lastSign = 0;
  const bool stopsAtMinimumGain = type == 4 && gain == 4;
  // Runs 300 frames past the limit, so brightness that settles and later drifts out moves
  // settledAt beyond the limit and fails.
  for (int i = 0; i < within + 300; ++i) {
    QCOMPARE(vuvoSimFrame(cam, 8, w, h, w, frame.data()), VUVO_OK);
    // A byte of 116 gives 12/128 = 0.094, inside the band; 115 gives 0.102, outside. The band is
    // thus 116 to 140.
    const double e = (128.0 - frame[0]) / 128.0;
    const bool inBand = std::fabs(e) <= 0.1;
    if (!inBand) {
      settledAt = i + 1;
      const int sign = e > 0 ? 1 : -1;
      // lastSign is 0 until the first frame outside the band, so that frame counts as no crossing.
      if (lastSign && sign != lastSign)
        ++signChanges;
      lastSign = sign;
    }
    _PIXELBGR24_ px{};
    age.RunProcessing(&px, frame.data(), 0, 0, w, 0, 0, w, h, 1, 1);
    const float g = age.GetCurrentGain(), x = age.GetCurrentExposure();
    QVERIFY(g >= gMin && g <= gMax && x >= xMin && x <= xMax);
    QCOMPARE(vuvoFloatWrite(cam, gainNode, g, 1), VUVO_OK);
    QCOMPARE(vuvoFloatWrite(cam, exposureNode, x, 1), VUVO_OK);
  }
  for (const auto &write : vuvosim::writeLog(cam))
    QCOMPARE(write.result, VUVO_OK);
  if (stopsAtMinimumGain) {
    QCOMPARE(age.GetCurrentGain(), float(gMin));
  } else {
    QVERIFY2(settledAt >= 0 && settledAt <= within, qPrintable(QString("settled at %1").arg(settledAt)));
    QVERIFY2(signChanges <= crossings, qPrintable(QString("%1 crossings").arg(signChanges)));
  }
  vuvoClose(cam);
}

QTEST_APPLESS_MAIN(tst_ClosedLoop)
#include "tst_closedloop.moc"
