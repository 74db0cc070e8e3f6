/*
 * Checks automatic gain and exposure from the sample window up to the driver that feeds it. A
 * RunProcessing call measures a rectangle of the frame with the selected function, adds the result
 * to the window and, unless deferred, adjusts the gain. The measuring functions are also called
 * directly and held against OpenCV's mean and maximum over the same pixels. AGEroi supplies the
 * rectangles for that comparison and has its own table of expected cells.
 */
#include "autogainexposure.h"
#include "gainmira.h"

#include <QTest>

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

// meanAtTheLimits passes a cv::Scalar through a test data column, which needs a type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(cv::Scalar)

// The driver: window, deferral, selection of the measuring function, the measuring functions
// against OpenCV on the same pixels, and the grid of measuring cells.
class tst_AutoGainExposure : public QObject {
  Q_OBJECT
private slots:
  void windowKeepsNewest();
  void windowOfZeroKeepsOne();
  void driverClampsCounts();
  void deferredRunsEveryNth();
  void offDoesNothing();
  void algorithmSelection();
  void nullFunctionRestoresBuiltIn();
  void greyIsExactInBothModes();
  void computeAgainstOpenCv_data();
  void computeAgainstOpenCv();
  void greyPeakWherever();
  void narrowRectangle();
  void meanAtTheLimits_data();
  void meanAtTheLimits();
  void largeWhiteFrameAverages255();
  void cells_data();
  void cells();
};

void tst_AutoGainExposure::windowKeepsNewest()
{
  QueueAverage q;
  q.SetNumPoints(3);
  // The fourth sample pushes out the 10. In the weighted average the newest sample counts most,
  // with 1 + 2 + 3 = 6 as the divisor.
  for (float x : {10.f, 20.f, 30.f, 40.f})
    q.AddSample(x);
  QCOMPARE(q.GetFilledPoints(), 3u);
  QCOMPARE(q.GetAverage(), 30.f);
  QCOMPARE(q.GetPlainSum(), 90.f);
  QCOMPARE(q.GetRawNumerator(), 200.f); // 20*1 + 30*2 + 40*3
  QCOMPARE(q.GetWeightedAverage(), 200.f / 6.f);
  // Changing the size discards the samples and their running sums, so averages start afresh.
  q.SetNumPoints(5);
  QCOMPARE(q.GetFilledPoints(), 0u);
  QCOMPARE(q.GetRawNumerator(), 0.f);
}

void tst_AutoGainExposure::windowOfZeroKeepsOne()
{
  QueueAverage q;
  // A size of 0 is raised to 1; the second sample then replaces the first and is the whole
  // average.
  q.SetNumPoints(0);
  QCOMPARE(q.GetNumPoints(), 1u);
  q.AddSample(7);
  q.AddSample(9);
  QCOMPARE(q.GetFilledPoints(), 1u);
  QCOMPARE(q.GetWeightedAverage(), 9.f);
}

void tst_AutoGainExposure::driverClampsCounts()
{
  AutoGainExposure age;
  QCOMPARE(age.GetNumPoints(), 8u);
  QCOMPARE(age.Get_NumPhotosCount(), 4);
  // Both photo settings have a floor of 2, which also catches 0 and negative numbers.
  age.Set_NumPhotos(1);
  QCOMPARE(age.Get_NumPhotos(), 2);
  age.Set_NumPhotos(-5);
  QCOMPARE(age.Get_NumPhotos(), 2);
  age.Set_NumPhotosCount(0);
  QCOMPARE(age.Get_NumPhotosCount(), 2);
}

// One byte per pixel with no padding, so callers pass the width as the stride.
static std::vector<unsigned char> greyFrame(int w, int h, unsigned char v)
{
  return std::vector<unsigned char>(size_t(w) * h, v);
}

void tst_AutoGainExposure::deferredRunsEveryNth()
{
  AutoGainExposure age;
  age.SetMaxGain(16);
  age.SetMinGain(1);
  age.SetMaxExposure(50000);
  age.SetMinExposure(100);
  age.SetKGain(0.5);
  age.SetSetpoint(128);
  age.SetThreshold(0.1);
  age.SetALCType(ALC_GainOnly);
  age.SetCurrentGain(2);
  age.Set_AutoExposure(true);
  age.Set_UseNumPhotos(true);
  // Of four calls, the first three only add a sample and return false; the fourth also adjusts and
  // returns true. The second round shows that the count starts over, while the window goes on
  // filling to its default size of 8.
  age.Set_NumPhotosCount(4);
  auto frame = greyFrame(16, 16, 40);
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= 4; ++i) {
      _PIXELBGR24_ px{};
      const bool ran = age.RunProcessing(&px, frame.data(), 0, 0, 16, 0, 0, 16, 16, 1, 1);
      QCOMPARE(ran, i == 4);
      QCOMPARE(age.GetFilledPoints(), unsigned(qMin(8, round * 4 + i)));
    }
  }
  // The frame's 40 is far below the setpoint of 128, so a gain-only adjustment must have raised
  // the gain from 2.
  QVERIFY(age.GetCurrentGain() > 2.f);
}

void tst_AutoGainExposure::offDoesNothing()
{
  AutoGainExposure age;
  auto frame = greyFrame(8, 8, 10);
  _PIXELBGR24_ px{1, 2, 3};
  // Automatic exposure is off in a new object: the call returns false, takes no sample and leaves
  // the pixel record as it was.
  QVERIFY(!age.RunProcessing(&px, frame.data(), 0, 0, 8, 0, 0, 8, 8, 1, 1));
  QCOMPARE(age.GetFilledPoints(), 0u);
  QCOMPARE(px.green, uint8_t(2));
}

void tst_AutoGainExposure::algorithmSelection()
{
  AutoGainExposure age;
  QVERIFY(age.Get_CurrentFunc() == &average_ComputeFunc_Y8);
  age.Set_AlgoUsed(1, 32);
  QVERIFY(age.Get_CurrentFunc() == &peak_ComputeFunc_32BGR);
  age.Set_AlgoUsed(1, 8); // same algorithm: nothing
  QVERIFY(age.Get_CurrentFunc() == &peak_ComputeFunc_32BGR);
  // A negative algorithm is refused and the previous choice stays.
  age.Set_AlgoUsed(-1, 8);
  QCOMPARE(age.Get_AlgoUsed(), 1);
  QVERIFY(age.SetDefaultComputeFunc(8));
  QVERIFY(age.Get_CurrentFunc() == &average_ComputeFunc_Y8);
  QCOMPARE(age.Get_BitsPerPixel(), 8);
  // There is no built-in function for 16 bits; the refusal must leave the current function in
  // place.
  QVERIFY(!age.SetDefaultComputeFunc(16));
  QVERIFY(age.Get_CurrentFunc() == &average_ComputeFunc_Y8);
  // Algorithm 1 takes effect again here, unlike the repeated call above, so SetDefaultComputeFunc
  // must have dropped the earlier choice of 1.
  age.Set_AlgoUsed(1, age.Get_BitsPerPixel());
  QVERIFY(age.Get_CurrentFunc() == &peak_ComputeFunc_Y8);

  // A change of algorithm empties the window.
  age.Set_AutoExposure(true);
  auto frame = greyFrame(4, 4, 10);
  _PIXELBGR24_ px{};
  age.RunProcessing(&px, frame.data(), 0, 0, 4, 0, 0, 4, 4, 1, 1);
  QCOMPARE(age.GetFilledPoints(), 1u);
  age.Set_AlgoUsed(0, 24);
  QCOMPARE(age.GetFilledPoints(), 0u);
  QVERIFY(age.Get_CurrentFunc() == &average_ComputeFunc_24BGR);
}

void tst_AutoGainExposure::nullFunctionRestoresBuiltIn()
{
  AutoGainExposure age;
  QVERIFY(age.SetDefaultComputeFunc(32));
  age.Set_ExternalComputeFunc(&peak_ComputeFunc_Y8);
  QVERIFY(age.Get_CurrentFunc() == &peak_ComputeFunc_Y8);
  // Null brings back the averaging function for the depth chosen before, 32 bits, and not the
  // 8-bit one a new object starts with.
  age.Set_ExternalComputeFunc(nullptr);
  QVERIFY(age.Get_CurrentFunc() == &average_ComputeFunc_32BGR);
  age.Set_AutoExposure(true);
  std::vector<unsigned char> frame(4 * 4 * 4, 50);
  _PIXELBGR24_ px{};
  age.RunProcessing(&px, frame.data(), 0, 0, 16, 0, 0, 4, 4, 1, 1);
  QCOMPARE(age.GetAverage(), 50.f);
}

void tst_AutoGainExposure::greyIsExactInBothModes()
{
  for (int v = 0; v <= 255; ++v) {
    for (LUMMode mode : {LUM_Weighted, LUM_Green}) {
      // A new object for each level and mode keeps the window at one sample, so the average is
      // exactly that measurement. Any rounding loss in the luminance weights would show as a level
      // off by a fraction or by one.
      AutoGainExposure age;
      age.SetDefaultComputeFunc(24);
      age.Set_LumMode(mode);
      age.Set_AutoExposure(true);
      std::vector<unsigned char> frame(3 * 9, uchar(v));
      _PIXELBGR24_ px{};
      // Both steps are 0 here, and the measurement must still cover the frame and give v.
      age.RunProcessing(&px, frame.data(), 0, 0, 9, 0, 0, 3, 3, 0, 0);
      QCOMPARE(age.GetAverage(), float(v));
    }
  }
}

void tst_AutoGainExposure::computeAgainstOpenCv_data()
{
  QTest::addColumn<int>("bytesPerPixel");
  QTest::addColumn<int>("xStep");
  QTest::addColumn<int>("yStep");
  QTest::addColumn<int>("cell");
  for (int bpp : {1, 3, 4})
    for (int step : {1, 3, 7})
      for (int cell : {4, 9, 2}) {
        const QByteArray name = QByteArray::number(bpp * 8) + " bits, step " + QByteArray::number(step)
            + ", cell " + QByteArray::number(cell);
        // The vertical step differs from the horizontal one except at 1 (3 with 4, 7 with 8), so
        // swapping the two would show.
        QTest::newRow(name.constData()) << bpp << step << (step == 1 ? 1 : step + 1) << cell;
      }
}

void tst_AutoGainExposure::computeAgainstOpenCv()
{
  QFETCH(int, bytesPerPixel);
  QFETCH(int, xStep);
  QFETCH(int, yStep);
  QFETCH(int, cell);
  // Odd dimensions and 5 bytes of row padding expose code that takes the stride to be width times
  // pixel size.
  const int frameW = 641, frameH = 479, stride = frameW * bytesPerPixel + 5;
  int w = frameW, h = frameH, top = 0, left = 0;
  AGEroi(cell, &w, &h, &top, &left);
  // A partial step at the edge is not sampled: a width of 638 at step 3 gives 212 columns.
  const int rows = h / yStep, cols = w / xStep;

  // Every pixel the functions must not visit is 255; the visited ones are random below it,
  // written through an OpenCV view laid out on the sampling grid.
  std::vector<unsigned char> buffer(size_t(stride) * frameH, 255);
  cv::Mat sampled(rows, cols, CV_8UC(bytesPerPixel));
  cv::RNG rng(cell * 100 + xStep);
  // The upper bound is exclusive, so visited bytes reach at most 199. One stray read of a 255
  // would therefore raise the peak for certain.
  rng.fill(sampled, cv::RNG::UNIFORM, 0, 200);
  // One element of this view spans a whole horizontal step, and one row a whole vertical step. Its
  // first channels are thus the visited pixel and the others the skipped ones: 3 bytes per pixel
  // at step 7 gives 21 channels, of which 3 are written.
  cv::Mat grid(rows, cols, CV_8UC(xStep * bytesPerPixel),
               buffer.data() + size_t(stride) * top + size_t(left) * bytesPerPixel, size_t(stride) * yStep);
  // Pairs of source and destination channel, 0 to 0, 1 to 1 and so on; channels not named here
  // keep their 255.
  std::vector<int> pairs;
  for (int c = 0; c < bytesPerPixel; ++c)
    pairs.insert(pairs.end(), {c, c});
  cv::mixChannels(&sampled, 1, &grid, 1, pairs.data(), size_t(bytesPerPixel));

  const int channels = bytesPerPixel == 1 ? 1 : 3;
  const cv::Scalar mean = cv::mean(sampled);
  std::vector<cv::Mat> planes;
  cv::split(sampled, planes);

  using Fn = bool (*)(_PIXELBGR24_ *, unsigned char *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                      uint32_t, uint32_t, uint32_t, uint32_t);
  const Fn average = bytesPerPixel == 1 ? average_ComputeFunc_Y8
      : bytesPerPixel == 3             ? average_ComputeFunc_24BGR
                                       : average_ComputeFunc_32BGR;
  const Fn peak = bytesPerPixel == 1 ? peak_ComputeFunc_Y8
      : bytesPerPixel == 3          ? peak_ComputeFunc_24BGR
                                    : peak_ComputeFunc_32BGR;
  // The average must overwrite what the record holds, hence the 9s. The peak only raises it, so it
  // has to start from 0.
  _PIXELBGR24_ avg{9, 9, 9}, high{0, 0, 0};
  QVERIFY(average(&avg, buffer.data(), 0, 0, stride, left, top, w, h, xStep, yStep));
  QVERIFY(peak(&high, buffer.data(), 0, 0, stride, left, top, w, h, xStep, yStep));
  const uint8_t gotAvg[3] = {avg.blue, avg.green, avg.red};
  const uint8_t gotHigh[3] = {high.blue, high.green, high.red};
  for (int c = 0; c < 3; ++c) {
    // A grey frame has a single plane, which blue, green and red must each repeat.
    const int plane = channels == 1 ? 0 : c;
    double maxValue = 0;
    cv::minMaxLoc(planes[size_t(plane)], nullptr, &maxValue);
    // The measuring functions drop the fraction of the mean, so the reference is floored, not
    // rounded.
    QCOMPARE(int(gotAvg[c]), int(std::floor(mean[plane])));
    QCOMPARE(int(gotHigh[c]), int(maxValue));
  }
}

// The grey peak wherever a row's highest byte stands: inside a vector step, in the bytes after the
// last step, at either end; the bytes past the rectangle (255) are never read; and a record that
// already holds more than the frame keeps its value.
void tst_AutoGainExposure::greyPeakWherever()
{
  cv::RNG rng(7);
  // The widths sit around multiples of 16: shorter than one group, exactly one, one byte more, and
  // 641 = 40 x 16 + 1 for a long row with a single byte left over.
  for (uint32_t width : {1u, 15u, 16u, 17u, 31u, 32u, 47u, 641u}) {
    const uint32_t height = 3, stride = width + 3;
    std::vector<uint32_t> places;
    // Narrow rows try each position; the 641 wide row tries the first and last byte of each group
    // of 16, and the row's last byte.
    for (uint32_t at = 0; at < width; ++at)
      if (width <= 47 || at % 16 == 0 || at % 16 == 15 || at == width - 1)
        places.push_back(at);
    for (uint32_t at : places) {
      std::vector<unsigned char> frame(size_t(stride) * height, 255);
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
          frame[size_t(y) * stride + x] = uchar(rng.uniform(0, 100));
      // The peak goes into the middle of three rows, above a background of at most 99 and next to
      // padding of 255.
      frame[size_t(stride) + at] = 200;
      _PIXELBGR24_ px{0, 0, 0};
      QVERIFY(peak_ComputeFunc_Y8(&px, frame.data(), 0, 0, stride, 0, 0, width, height, 1, 1));
      QVERIFY2(px.blue == 200 && px.green == 200 && px.red == 200,
               qPrintable(QStringLiteral("width %1, at %2: %3").arg(width).arg(at).arg(px.green)));
      px = {0, 230, 0};
      QVERIFY(peak_ComputeFunc_Y8(&px, frame.data(), 0, 0, stride, 0, 0, width, height, 1, 1));
      QCOMPARE(int(px.green), 230);
    }
  }
}

void tst_AutoGainExposure::narrowRectangle()
{
  std::vector<unsigned char> frame(64, 200);
  _PIXELBGR24_ px{5, 6, 7};
  // Two columns at a step of 3 give 2 / 3 = 0 samples; the average must then be 0 rather than a
  // division by zero.
  average_ComputeFunc_24BGR(&px, frame.data(), 0, 0, 12, 0, 0, 2, 2, 3, 1);
  QCOMPARE(px.green, uint8_t(0));
  px = {5, 6, 7};
  // With nothing sampled, the grey peak still writes its result to the three colours, and that
  // result is the green value the record came with, 6.
  peak_ComputeFunc_Y8(&px, frame.data(), 0, 0, 12, 0, 0, 2, 2, 3, 1);
  QCOMPARE(px.blue, uint8_t(6));
  QCOMPARE(px.red, uint8_t(6));
  px = {5, 6, 7};
  // Here the rows run out instead, 2 / 3 = 0. The colour peak keeps each channel apart, so blue
  // and red stay as they were.
  peak_ComputeFunc_32BGR(&px, frame.data(), 0, 0, 12, 0, 0, 4, 2, 1, 3);
  QCOMPARE(px.blue, uint8_t(5));
  QCOMPARE(px.red, uint8_t(7));
}

void tst_AutoGainExposure::meanAtTheLimits_data()
{
  // The 32-bit mean adds blue and red in the halves of one word and takes green from the plain
  // sum of the words: full bytes beside empty ones show a carry into the neighbour, long rows
  // one past the length a sum may run. Short rows and odd starts reach the pixels left over
  // after the vector steps, of both depths.
  QTest::addColumn<int>("bytesPerPixel");
  QTest::addColumn<cv::Scalar>("fill"); // blue, green, red, fourth byte; -1: random 0-255
  QTest::addColumn<int>("width");
  const struct {
    const char *name;
    int bytesPerPixel;
    cv::Scalar fill;
  } fills[] = {{"white", 4, {255, 255, 255, 255}},
               {"blue and fourth byte full", 4, {255, 0, 0, 255}},
               {"green and fourth byte full", 4, {0, 255, 0, 255}},
               {"red only", 4, {0, 0, 255, 0}},
               {"blue and red full", 4, {255, 0, 255, 0}},
               {"random", 4, {-1, -1, -1, -1}},
               {"grey 255", 1, {255}},
               {"grey random", 1, {-1}}};
  for (const auto &fill : fills)
    for (int width : {23, 5013}) {
      const QByteArray name = QByteArray(fill.name) + ", " + QByteArray::number(width) + " wide";
      QTest::newRow(name.constData()) << fill.bytesPerPixel << fill.fill << width;
    }
}

void tst_AutoGainExposure::meanAtTheLimits()
{
  QFETCH(int, bytesPerPixel);
  QFETCH(cv::Scalar, fill);
  QFETCH(int, width);
  cv::Mat frame(5, width, CV_8UC(bytesPerPixel));
  // A negative first value asks for random bytes; the exclusive bound of 256 lets 255 occur.
  if (fill[0] < 0)
    cv::RNG(width).fill(frame, cv::RNG::UNIFORM, 0, 256);
  else
    frame.setTo(fill);
  // Rows 1 to 3 from column 1: an odd start, and a frame edge on each side.
  const cv::Mat view = frame(cv::Rect(1, 1, width - 1, 3));
  const cv::Scalar mean = cv::mean(view);
  const auto average = bytesPerPixel == 1 ? average_ComputeFunc_Y8 : average_ComputeFunc_32BGR;
  _PIXELBGR24_ px{};
  // Gets the whole frame with left and top at 1, so the function must find for itself the
  // rectangle that the OpenCV view describes.
  QVERIFY(average(&px, frame.data, 0, 0, uint32_t(frame.step), 1, 1, uint32_t(width - 1), 3, 1, 1));
  // For grey both indexes below become 0, since the mean has one channel; for 32 bits they are 1
  // for green and 2 for red.
  const int channel = bytesPerPixel == 1 ? 0 : 1;
  QCOMPARE(int(px.blue), int(std::floor(mean[0])));
  QCOMPARE(int(px.green), int(std::floor(mean[channel])));
  QCOMPARE(int(px.red), int(std::floor(mean[2 * channel])));
}

void tst_AutoGainExposure::largeWhiteFrameAverages255()
{
  // 17,640,000 pixels of 255: past what a 32-bit sum holds.
  const int side = 4200;
  std::vector<unsigned char> frame(size_t(side) * side, 255);
  _PIXELBGR24_ px{};
  // The sum is 4,498,200,000, while 32 bits end at 4,294,967,295. A wrapped sum would leave
  // 203,232,704 and an average of 11.
  average_ComputeFunc_Y8(&px, frame.data(), 0, 0, side, 0, 0, side, side, 1, 1);
  QCOMPARE(px.green, uint8_t(255));
}

void tst_AutoGainExposure::cells_data()
{
  QTest::addColumn<int>("cell");
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  // 640 x 480: cells of 213 x 160 less a 2-pixel margin.
  QTest::newRow("centre") << 4 << 215 << 162 << 211 << 158;
  // The margin comes off at the left and top: 638 columns starting at 2 end exactly at 640, and
  // 478 rows at 480.
  QTest::newRow("whole frame") << 9 << 2 << 2 << 638 << 478;
  QTest::newRow("0 is top left") << 0 << 2 << 2 << 211 << 158;
  QTest::newRow("top right") << 2 << 426 << 2 << 211 << 158;
  QTest::newRow("bottom left") << 6 << 2 << 320 << 211 << 158;
  QTest::newRow("bottom right") << 8 << 428 << 322 << 211 << 158;
  QTest::newRow("unknown is top left") << 42 << 2 << 2 << 211 << 158;
}

void tst_AutoGainExposure::cells()
{
  QFETCH(int, cell);
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(int, width);
  QFETCH(int, height);
  // Width and height go in as the frame's size and come back as the cell's. Top and left are
  // results only; -1 would reveal one that was not written.
  int w = 640, h = 480, t = -1, l = -1;
  AGEroi(cell, &w, &h, &t, &l);
  QCOMPARE(l, left);
  QCOMPARE(t, top);
  QCOMPARE(w, width);
  QCOMPARE(h, height);
}

// These tests use no window and no event loop, so they run without an application object.
QTEST_APPLESS_MAIN(tst_AutoGainExposure)
#include "tst_autogainexposure.moc"
