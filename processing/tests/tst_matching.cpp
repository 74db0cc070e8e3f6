/*
 * Checks template search, BRISK matching and the homography tracker on synthetic pictures whose
 * right answer is known from how they were made: patches pasted at given places, or textures
 * warped by a given matrix. OpenCV calls made in the test supply reference scores, key points and
 * match counts. The tracker is used through an opaque handle: enterMatchHomography creates it, a
 * run with true stores the reference frame, runs with false track against it, and
 * leaveMatchHomography ends its use. The tests cast the handle to HomographyTracker to read its
 * state.
 */
#include "detections/homographytracker.h"
#include "detections/matching.h"

#include "analysispictures.h"

#include <QTest>

#include <algorithm>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Correlates the grey versions and reads the score for one offset. The score map has one entry per
// position where the template fits, so at must leave room for the whole template. Mat::at takes
// the row first, hence y before x.
float referenceScore(const QImage& image, const QImage& templ, QPoint at)
{
    QImage a = image.convertToFormat(QImage::Format_RGB32), b = templ.convertToFormat(QImage::Format_RGB32);
    cv::Mat ga, gb, scores;
    cv::cvtColor(viewOf(a), ga, cv::COLOR_BGRA2GRAY);
    cv::cvtColor(viewOf(b), gb, cv::COLOR_BGRA2GRAY);
    cv::matchTemplate(ga, gb, scores, cv::TM_CCOEFF_NORMED);
    return scores.at<float>(at.y(), at.x());
}

// Unlike referenceScore this does not convert the formats, so both images must already have four
// bytes per pixel for the BGRA conversion.
QPoint referenceBest(const QImage& image, const QImage& templ)
{
    QImage a = image.copy(), b = templ.copy();
    cv::Mat ga, gb, scores;
    cv::cvtColor(viewOf(a), ga, cv::COLOR_BGRA2GRAY);
    cv::cvtColor(viewOf(b), gb, cv::COLOR_BGRA2GRAY);
    cv::matchTemplate(ga, gb, scores, cv::TM_CCOEFF_NORMED);
    cv::Point best;
    cv::minMaxLoc(scores, nullptr, nullptr, nullptr, &best);
    return {best.x, best.y};
}

// The patch has to fit into the target: setPixel ignores coordinates outside the image with a
// warning, which would leave only part of the patch.
void paste(QImage& into, const QImage& patch, QPoint at)
{
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            into.setPixel(at.x() + x, at.y() + y, patch.pixel(x, y));
}

QImage uniform(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage warped(const QImage& texture, const cv::Mat& h)
{
    QImage copy = texture.copy();
    QImage out(texture.size(), QImage::Format_RGB32);
    cv::Mat dst = viewOf(out);
    // Without WARP_INVERSE_MAP, h maps texture points to output points, so the same matrix can
    // serve as the true motion. dst already has the right size and type, so the result lands in
    // out's memory. Mirroring at the border avoids black wedges, whose edges would add corners
    // that do not move with the texture.
    cv::warpPerspective(viewOf(copy), dst, h, dst.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}

cv::Mat similarityAbout(cv::Point2f centre, double degrees, double scale, double dx, double dy)
{
    cv::Mat h = cv::Mat::eye(3, 3, CV_64F);
    // The 2 by 3 rotation matrix fills the upper rows and the last row stays 0, 0, 1. It keeps the
    // centre fixed, so after the shift is added the centre moves by exactly (dx, dy).
    cv::getRotationMatrix2D(centre, degrees, scale).copyTo(h.rowRange(0, 2));
    h.at<double>(0, 2) += dx;
    h.at<double>(1, 2) += dy;
    return h;
}

std::vector<cv::Point2f> mapped(const std::vector<cv::Point2f>& points, const cv::Mat& h)
{
    std::vector<cv::Point2f> out;
    cv::perspectiveTransform(points, out, h);
    return out;
}

// Alpha is masked off, and the match is exact: anti-aliased pixels blended with the background do
// not count.
int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

// Black with n single bright pixels far apart: FAST finds exactly one corner at each.
QImage dots(int n)
{
    QImage image = uniform(QSize(640, 480), qRgb(0, 0, 0));
    // Inside the detector's grid cells and away from the descriptor's 31-pixel border.
    const QPoint at[] = {{80, 60}, {230, 180}, {330, 300}, {470, 400}, {560, 100}};
    // There are five positions, so n must not exceed 5.
    for (int i = 0; i < n; ++i)
        image.setPixel(at[i], qRgb(255, 255, 255));
    return image;
}

// Sharp-edged blocks, lightly smoothed: corners that stay put under small warps.
QImage blockTexture(int width, int height, quint64 seed)
{
    // The extra cell covers the remainder of the division. For 640 by 480 this gives 107 by 81
    // cells, stretched to blocks slightly under 6 pixels wide and high.
    cv::Mat cells(height / 6 + 1, width / 6 + 1, CV_8UC1);
    cv::RNG(seed).fill(cells, cv::RNG::UNIFORM, 0, 256);
    cv::Mat big;
    cv::resize(cells, big, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
    // A size of (0, 0) lets OpenCV derive the kernel from the sigma of 0.8.
    cv::GaussianBlur(big, big, cv::Size(0, 0), 0.8);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = big.at<uchar>(y, x);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

} // namespace

class TestMatching : public QObject
{
    Q_OBJECT

private slots:
    void templateCutFromImage();
    void templateBelowMinScore();
    void templateLowMinScoreKeepsThreshold_data();
    void templateLowMinScoreKeepsThreshold();
    void templateUnusable_data();
    void templateUnusable();
    void briskUniformImageIsNull();
    void briskSameImageTwice();
    void briskFindsShiftedCopy();
    void briskTooFewPairs();
    void invBriskWithGivenPoints();
    void trackerFirstFrameUntouched();
    void trackerFollowsKnownHomographies();
    void trackerFiveMatchesReset();
    void trackerRgb888FrameUntouched();
};

// The patch occurs twice in identical form, so the search has to go on after the first hit and
// report both places, each with the template's size. The list starts with a foreign entry to show
// that results are appended.
void TestMatching::templateCutFromImage()
{
    QImage image = textureImage(200, 150);
    const QImage templ = image.copy(40, 30, 32, 24);
    paste(image, templ, QPoint(130, 100));
    QCOMPARE(referenceBest(image, templ), QPoint(40, 30));
    QList<QRectF> found{QRectF(1, 2, 3, 4)};
    TemplateFinder(image, templ, found, 0.9);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0], QRectF(1, 2, 3, 4));  // not emptied first
    QCOMPARE(found[1], QRectF(40, 30, 32, 24));
    QCOMPARE(found[2], QRectF(130, 100, 32, 24));
}

void TestMatching::templateBelowMinScore()
{
    QImage image = textureImage(200, 150);
    QImage templ = image.copy(60, 50, 40, 30);
    // Noise lowers the best score to about 0.9.
    cv::Mat noise(templ.height(), templ.width(), CV_32F);
    cv::RNG(3).fill(noise, cv::RNG::NORMAL, 0, 20);
    for (int y = 0; y < templ.height(); ++y)
        for (int x = 0; x < templ.width(); ++x) {
            const QRgb p = templ.pixel(x, y);
            // The same offset goes to all three channels, so the grey value shifts with it and the
            // noise is not averaged out in the grey conversion.
            const int d = cvRound(noise.at<float>(y, x));
            templ.setPixel(x, y, qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                                      std::clamp(qBlue(p) + d, 0, 255)));
        }
    const float best = referenceScore(image, templ, QPoint(60, 50));
    // Guards the test itself: the true score has to lie between the two limits used below, 0.95,
    // which must reject it, and 0.85, which must accept it.
    QVERIFY2(best > 0.86F && best < 0.93F, qPrintable(QString::number(best)));
    QList<QRectF> found;
    TemplateFinder(image, templ, found, 0.95);
    QVERIFY(found.isEmpty());
    TemplateFinder(image, templ, found, 0.85);
    QCOMPARE(found, QList<QRectF>({QRectF(60, 50, 40, 30)}));
}

void TestMatching::templateLowMinScoreKeepsThreshold_data()
{
    QTest::addColumn<double>("minScore");
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("0 (never ended before)") << 0.0;
    QTest::newRow("-1 (never ended before)") << -1.0;
}

// A minScore below 0.8 must act like a limit of 0.8, so 0.5, 0 and -1 all have to give the same
// list as a value just above it. The list must not be empty, or the comparison would prove
// nothing.
void TestMatching::templateLowMinScoreKeepsThreshold()
{
    QFETCH(double, minScore);
    // Smooth stripes: many places correlate between 0.5 and 0.8, a few above.
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // Values stay between 27 and 227. The stripes repeat about every 21 pixels in x, so
            // the template finds similar places across the image.
            const int v = int(127 + 100 * std::sin(x * 0.3) * std::cos(y * 0.11));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    const QImage templ = image.copy(20, 15, 24, 24);
    QList<QRectF> low, high;
    TemplateFinder(image, templ, low, minScore);
    TemplateFinder(image, templ, high, 0.8000001);
    QCOMPARE(low, high);
    QVERIFY(!low.isEmpty());
    for (const QRectF& r : low)
        QVERIFY(referenceScore(image, templ, r.topLeft().toPoint()) > 0.8F);
}

void TestMatching::templateUnusable_data()
{
    QTest::addColumn<QImage>("templ");
    const QImage image = textureImage(60, 40);
    QTest::newRow("empty template") << QImage();
    // One pixel too wide here, and one too tall in the next row, to test the limit exactly.
    QTest::newRow("wider than the image") << textureImage(61, 10);
    QTest::newRow("taller than the image") << textureImage(10, 41);
    // This piece is cut from the image and would fit, so the pixel format is the only thing that
    // rules it out.
    QTest::newRow("16-bit template") << image.copy(0, 0, 10, 10).convertToFormat(QImage::Format_RGB16);
}

void TestMatching::templateUnusable()
{
    QFETCH(QImage, templ);
    QImage image = textureImage(60, 40);
    QList<QRectF> found{QRectF(1, 1, 1, 1)};
    TemplateFinder(image, templ, found, 0.9);
    QCOMPARE(found, QList<QRectF>({QRectF(1, 1, 1, 1)}));
}

// A flat image has no corners and so no descriptors to match. It is tried on both sides, since
// either one being empty must end in failure.
void TestMatching::briskUniformImageIsNull()
{
    const QImage flat = uniform(QSize(200, 150), qRgb(90, 90, 90));
    const QImage texture = textureImage(200, 150);
    QVERIFY(MatchBRISK(flat, texture, 0, 60, 4, 1.0F, true).isNull());
    QVERIFY(MatchBRISK(texture, flat, 0, 60, 4, 1.0F, false).isNull());
    QList<QPointF> p1{{1, 1}}, p2, corners;
    QVERIFY(!MatchBRISKPoints(flat, texture, p1, p2, corners, 0, 60, 4, 1.0F, false));
    // The point put in beforehand is still there: a failed call leaves the caller's list as it
    // was.
    QCOMPARE(p1.size(), 1);
}

void TestMatching::briskSameImageTwice()
{
    const QImage image = textureImage(320, 240);
    const QImage before = image.copy();
    QList<QPointF> p1, p2, corners;
    QVERIFY(MatchBRISKPoints(image, image, p1, p2, corners, 0, 60, 4, 1.0F, false));
    QCOMPARE(image, before);
    // Equal up to key points BRISK finds twice at one place (a few 1e-5 px apart).
    QCOMPARE(p1.size(), p2.size());
    for (qsizetype i = 0; i < p1.size(); ++i)
        QVERIFY2(QLineF(p1[i], p2[i]).length() < 1e-3, qPrintable(QString::number(i)));
    // The corners run clockwise from the top left and use the full width and height, 320 and 240,
    // not the last pixel's 319 and 239.
    const QList<QPointF> expected{{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    QCOMPARE(corners.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(QLineF(corners[i], expected[i]).length() < 0.5, qPrintable(QString::number(i)));

    // The same pairs as OpenCV's BRISK and brute-force matcher give.
    QImage copy = image.copy();
    cv::Mat grey, descriptors;
    cv::cvtColor(viewOf(copy), grey, cv::COLOR_BGRA2GRAY);
    cv::Ptr<cv::BRISK> brisk = cv::BRISK::create(60, 4, 1.0F);
    std::vector<cv::KeyPoint> keyPoints;
    brisk->detectAndCompute(grey, cv::noArray(), keyPoints, descriptors);
    std::vector<cv::DMatch> matches;
    cv::BFMatcher(cv::NORM_HAMMING).match(descriptors, descriptors, matches);
    // The matcher returns one match per query descriptor, in query order, so the pairs can be
    // compared by count and then one by one.
    QCOMPARE(p1.size(), qsizetype(matches.size()));
    for (size_t i = 0; i < matches.size(); ++i)
        QCOMPARE(p1[qsizetype(i)], QPointF(keyPoints[size_t(matches[i].queryIdx)].pt.x,
                                           keyPoints[size_t(matches[i].queryIdx)].pt.y));

    // Filtered, against a copy whose right half is another texture: the smallest distance is 0,
    // so only the matches of distance 0 stay (32 x 0).
    QImage half = image.copy();
    // Covers columns 160 to 319, leaving the left half identical so that its key points still have
    // exact partners.
    paste(half, textureImage(160, 240, 99), QPoint(160, 0));
    QImage halfCopy = half.copy();
    cv::Mat grey2, descriptors2;
    cv::cvtColor(viewOf(halfCopy), grey2, cv::COLOR_BGRA2GRAY);
    std::vector<cv::KeyPoint> keyPoints2;
    brisk->detectAndCompute(grey2, cv::noArray(), keyPoints2, descriptors2);
    std::vector<cv::DMatch> halfMatches;
    cv::BFMatcher(cv::NORM_HAMMING).match(descriptors, descriptors2, halfMatches);
    // The count of exact matches is taken over at most as many entries as the second image has
    // descriptors, so later query matches may drop out before counting.
    halfMatches.resize(std::min(halfMatches.size(), size_t(descriptors2.rows)));
    const auto exact = std::count_if(halfMatches.begin(), halfMatches.end(),
                                     [](const cv::DMatch& m) { return m.distance == 0; });
    // At least 4 pairs are needed for a homography, and some matches must be inexact, or the
    // filter would have nothing to remove.
    QVERIFY(exact >= 4 && exact < qsizetype(halfMatches.size()));
    QList<QPointF> f1, f2, fc;
    QVERIFY(MatchBRISKPoints(image, half, f1, f2, fc, 0, 60, 4, 1.0F, true));
    QCOMPARE(f1.size(), qsizetype(exact));
}

void TestMatching::briskFindsShiftedCopy()
{
    const QImage library = textureImage(200, 160, 11);
    QImage scene = textureImage(400, 300, 5);
    paste(scene, library, QPoint(120, 70));
    QList<QPointF> p1, p2, corners;
    QVERIFY(MatchBRISKPoints(library, scene, p1, p2, corners, 0, 60, 4, 1.0F, true));
    // The library image of 200 by 160 sits at (120, 70), so its far corner is at (320, 230) in
    // scene coordinates.
    const QList<QPointF> expected{{120, 70}, {320, 70}, {320, 230}, {120, 230}};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(QLineF(corners[i], expected[i]).length() < 1.0, qPrintable(QString::number(i)));

    const QImage picture = MatchBRISK(library, scene, 0, 60, 4, 1.0F, true);
    QCOMPARE(picture.format(), QImage::Format_RGB888);
    // The images stand side by side: 200 + 400 wide, and as high as the taller one, 300.
    QCOMPARE(picture.size(), QSize(600, 300));
    // The outline: green, shifted right by the library image's width.
    QCOMPARE(picture.pixel(200 + 220, 70) & 0xffffff, qRgb(0, 255, 0) & 0xffffff);
    QCOMPARE(picture.pixel(200 + 320, 150) & 0xffffff, qRgb(0, 255, 0) & 0xffffff);
    keepPicture(picture, "matchbrisk-shifted-copy");
}

void TestMatching::briskTooFewPairs()
{
    // One soft spot: a couple of key points, too few pairs for a homography.
    cv::Mat spot = cv::Mat::zeros(200, 300, CV_8U);
    spot.at<uchar>(100, 150) = 255;
    cv::GaussianBlur(spot, spot, cv::Size(0, 0), 2);
    // Blurring with sigma 2 spreads the single bright pixel so far that its peak falls to about
    // 10, so it is stretched back to 255 to be detectable.
    cv::normalize(spot, spot, 0, 255, cv::NORM_MINMAX);
    QImage few(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            few.setPixel(x, y, qRgb(spot.at<uchar>(y, x), spot.at<uchar>(y, x), spot.at<uchar>(y, x)));
    QImage grey = few.copy();
    cv::Mat g, descriptors;
    cv::cvtColor(viewOf(grey), g, cv::COLOR_BGRA2GRAY);
    std::vector<cv::KeyPoint> keyPoints;
    cv::BRISK::create(60, 4, 1.0F)->detectAndCompute(g, cv::noArray(), keyPoints, descriptors);
    // Guards the test itself: with no descriptor the call would fail for another reason, and with
    // 4 a homography would become possible.
    QVERIFY2(descriptors.rows >= 1 && descriptors.rows < 4, qPrintable(QString::number(descriptors.rows)));

    // Marker values show that a failed call leaves all three output lists untouched.
    QList<QPointF> p1{{5, 5}}, p2{{6, 6}}, corners{{7, 7}};
    QVERIFY(!MatchBRISKPoints(few, textureImage(300, 200), p1, p2, corners, 0, 60, 4, 1.0F, false));
    QCOMPARE(p1, QList<QPointF>({{5, 5}}));
    QCOMPARE(p2, QList<QPointF>({{6, 6}}));
    QCOMPARE(corners, QList<QPointF>({{7, 7}}));
    const QImage picture = MatchBRISK(few, textureImage(300, 200), 0, 60, 4, 1.0F, false);
    // Having too few pairs still yields a picture, unlike a flat image, where the result is null.
    QVERIFY(!picture.isNull());
    QCOMPARE(countColour(picture, qRgb(0, 255, 0)), 0);  // no outline
}

void TestMatching::invBriskWithGivenPoints()
{
    const QImage image = textureImage(200, 150);
    const QImage picture = invMatchBRISK(image, image, {{100, 75}, {60, 60}}, {}, 0, 60, 4, 1.0F, false);
    QCOMPARE(picture.format(), QImage::Format_RGB888);
    QCOMPARE(picture.size(), QSize(400, 150));
    // A flat second image gives a null picture even though the points could be supplied by the
    // caller.
    QVERIFY(invMatchBRISK(image, uniform(QSize(50, 50), 0), {}, {}, 0, 60, 4, 1.0F, false).isNull());
}

void TestMatching::trackerFirstFrameUntouched()
{
    void* tracker = enterMatchHomography();
    QImage frame = textureImage(640, 480);
    const QImage before = frame.copy();
    QVERIFY(runMatchHomography(tracker, frame, true));
    QCOMPARE(frame, before);
    auto* t = static_cast<HomographyTracker*>(tracker);
    QVERIFY(t->referenceKeyPoints.size() > 100);
    QCOMPARE(t->referenceDescriptors.cols, 32);
    // The norm of the difference is 0 only if the stored matrix is exactly the identity, which is
    // the starting estimate after a reference frame.
    QCOMPARE(cv::norm(t->previousHomography, cv::Mat::eye(3, 3, CV_32F)), 0.0);
    leaveMatchHomography(tracker);
    // A null handle has to be accepted by both calls; the run then still returns true.
    leaveMatchHomography(nullptr);
    QVERIFY(runMatchHomography(nullptr, frame, true));
}

void TestMatching::trackerFollowsKnownHomographies()
{
    const QImage texture = blockTexture(640, 480, 23);
    void* tracker = enterMatchHomography();
    auto* t = static_cast<HomographyTracker*>(tracker);
    QImage first = texture.copy();
    runMatchHomography(tracker, first, true);

    const cv::Point2f centre(320, 240);
    const std::vector<cv::Point2f> frameCorners{{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    struct Step { double degrees, scale, dx, dy; };
    // Each step gives the motion from the reference, not from the step before. Neighbouring steps
    // differ by at most 10 pixels per axis and 2 degrees, so the previous estimate remains a close
    // starting point.
    const Step steps[] = {{0, 1, 5, 3}, {0.5, 1.0, 9, 6}, {1, 1.01, 12, 8}, {2, 1.02, 15, 10},
                          {3, 1.02, 10, 15}, {2, 0.99, 0, 5}, {0, 0.98, -10, -5}, {-2, 1.0, -15, -15}};
    for (const Step& s : steps) {
        const cv::Mat truth = similarityAbout(centre, s.degrees, s.scale, s.dx, s.dy);
        // Warped from the untouched texture each time, so interpolation blur does not build up and
        // drawn tracks do not get into later frames.
        QImage frame = warped(texture, truth);
        QVERIFY(runMatchHomography(tracker, frame, false));
        const int inliers = cv::countNonZero(t->inlierMask);
        QVERIFY2(inliers >= 16, qPrintable(QString::number(inliers)));
        cv::Mat estimate;
        t->previousHomography.convertTo(estimate, CV_64F);
        // Errors are measured in pixels at the frame corners, since matrix entries have different
        // units. Far from the centre, a small error in rotation or scale shows most.
        const auto expected = mapped(frameCorners, truth), got = mapped(frameCorners, estimate);
        for (size_t i = 0; i < 4; ++i)
            QVERIFY2(cv::norm(expected[i] - got[i]) < 2.0,
                     qPrintable(QStringLiteral("step (%1, %2, %3, %4) corner %5 off by %6")
                                    .arg(s.degrees).arg(s.scale).arg(s.dx).arg(s.dy).arg(i)
                                    .arg(cv::norm(expected[i] - got[i]))));
        // Tracks were drawn into the caller's RGB32 frame.
        QVERIFY(countColour(frame, qRgb(125, 255, 125)) > 0);
        // s is a reference into the array, so its address identifies the fourth step; a copy would
        // never match.
        if (&s == &steps[3])
            keepPicture(frame, "tracker-step");
    }
    leaveMatchHomography(tracker);
}

void TestMatching::trackerFiveMatchesReset()
{
    void* tracker = enterMatchHomography();
    auto* t = static_cast<HomographyTracker*>(tracker);
    QImage reference = dots(5);
    runMatchHomography(tracker, reference, true);
    QCOMPARE(t->referenceKeyPoints.size(), size_t(5));

    // A tracking step that leaves a wrong estimate behind must not survive the next step.
    t->previousHomography = (cv::Mat_<float>(3, 3) << 1, 0, 3, 0, 1, 2, 0, 0, 1);
    QImage frame = dots(5);
    QVERIFY(runMatchHomography(tracker, frame, false));
    // All five points are matched, so the identity checked next comes from having too few matches
    // for an estimate, not from a failed search.
    QCOMPARE(t->matches.size(), size_t(5));
    QCOMPARE(cv::norm(t->previousHomography, cv::Mat::eye(3, 3, CV_32F)), 0.0);
    // Neither track colour may appear, since no homography was accepted.
    QCOMPARE(countColour(frame, qRgb(125, 255, 125)), 0);
    QCOMPARE(countColour(frame, qRgb(125, 0, 255)), 0);
    int blue = 0;  // the mapped key points, drawn anti-aliased in blue over black
    // The dots themselves are white, so requiring red and green to be 0 excludes them. One strong
    // blue pixel for each of the five key points is the minimum.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            blue += qBlue(frame.pixel(x, y)) > 100 && qRed(frame.pixel(x, y)) == 0 && qGreen(frame.pixel(x, y)) == 0;
    QVERIFY(blue >= 5);
    leaveMatchHomography(tracker);
}

// The tracker must not draw into a 24-bit frame, yet must still track it. The inlier count shows
// that matching really ran, since an unchanged frame alone would also result from doing nothing.
void TestMatching::trackerRgb888FrameUntouched()
{
    void* tracker = enterMatchHomography();
    QImage first = textureImage(640, 480).convertToFormat(QImage::Format_RGB888);
    runMatchHomography(tracker, first, true);
    QImage frame = first.copy();
    const QImage before = frame.copy();
    QVERIFY(runMatchHomography(tracker, frame, false));
    QCOMPARE(frame, before);
    auto* t = static_cast<HomographyTracker*>(tracker);
    QVERIFY(cv::countNonZero(t->inlierMask) >= 16);
    leaveMatchHomography(tracker);
}

QTEST_MAIN(TestMatching)
#include "tst_matching.moc"
