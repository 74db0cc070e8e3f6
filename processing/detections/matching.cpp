/*
 * Finds one picture inside another in two ways and follows a reference picture through live
 * frames. Template matching searches a score map peak by peak. The BRISK functions run through
 * pairBrisk, which fills one BriskPairing that mappedCorners and matchPicture then read. The
 * tracker is a heap object behind a void pointer: it is created by enterMatchHomography, fed
 * frames by runMatchHomography and freed by leaveMatchHomography. It carries the reference points
 * and the last homography from frame to frame, so frames must arrive in order. OpenCV exceptions
 * are caught in the entry functions that do the image work and become a null, false or partial
 * result.
 */
#include "matching.h"

#include "homographytracker.h"
#include "rowbands.h"
#include "conversion/imagebridge.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace {

bool greyOf(const QImage& image, cv::Mat& grey)
{
    // The last argument is bytes per pixel, so 32-bit pixels give 4 and 8-bit ones 1.
    return rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                        image.height(), image.depth() / 8);
}

// The members depend on each other by index: used refers into keyPoints1 (queryIdx) and keyPoints2
// (trainIdx), and points1[i] and points2[i] are the two ends of used[i].
struct BriskPairing
{
    cv::Mat grey1, grey2;
    std::vector<cv::KeyPoint> keyPoints1, keyPoints2;
    std::vector<cv::DMatch> used;
    std::vector<cv::Point2f> points1, points2;
};

void toKeyPoints(const QList<QPointF>& list, std::vector<cv::KeyPoint>& keyPoints)
{
    std::vector<cv::Point2f> points;
    for (const QPointF& p : list)
        points.emplace_back(float(p.x()), float(p.y()));
    // Size 1, response 1, octave 0, no class: the caller supplies positions only, and the
    // descriptor step needs full key points.
    cv::KeyPoint::convert(points, keyPoints, 1, 1, 0, -1);
}

// The shared skeleton of the three matching functions. given1/given2 replace detection when not
// empty (invMatchBRISK only).
bool pairBrisk(const QImage& image1, const QImage& image2, int threshold, int octaves,
               float patternScale, bool filterMatches, BriskPairing& out,
               const QList<QPointF>& given1 = {}, const QList<QPointF>& given2 = {})
{
    if (!greyOf(image1, out.grey1) || !greyOf(image2, out.grey2))
        return false;
    cv::Ptr<cv::BRISK> brisk = cv::BRISK::create(threshold, octaves, patternScale);
    cv::BFMatcher matcher(cv::NORM_HAMMING, false);

    // Each image chooses for itself, so one can use given points while the other is detected.
    if (given1.isEmpty())
        brisk->detect(out.grey1, out.keyPoints1);
    else
        toKeyPoints(given1, out.keyPoints1);
    if (given2.isEmpty())
        brisk->detect(out.grey2, out.keyPoints2);
    else
        toKeyPoints(given2, out.keyPoints2);
    if (out.keyPoints1.empty() || out.keyPoints2.empty())
        return false;

    cv::Mat descriptors1, descriptors2;
    // compute drops the key points it cannot describe, given ones included. Afterwards row i of
    // the descriptors belongs to keyPoints[i], which is why positions are read only below this
    // step.
    brisk->compute(out.grey1, out.keyPoints1, descriptors1);
    brisk->compute(out.grey2, out.keyPoints2, descriptors2);
    if (descriptors1.empty() || descriptors2.empty())
        return false;
    std::vector<cv::DMatch> matches;
    matcher.match(descriptors1, descriptors2, matches);
    if (matches.empty())
        return false;

    if (filterMatches) {
        const size_t n = std::min(matches.size(), size_t(descriptors2.rows));
        float smallest = 100, largest = 0;
        for (size_t i = 0; i < n; ++i) {
            smallest = std::min(smallest, matches[i].distance);
            largest = std::max(largest, matches[i].distance);
        }
        // The limit follows the best match but never exceeds the worst. Distances from 2 to 90
        // give min(64, 90) = 64; from 5 to 90 they give min(160, 90) = 90, so all stay; a best
        // distance of 0 keeps exact matches only.
        const float limit = std::min(32 * smallest, largest);
        for (size_t i = 0; i < n; ++i)
            if (matches[i].distance <= limit)
                out.used.push_back(matches[i]);
    }
    // The filter keeps at least the closest match it looked at, so used is empty here only when
    // filterMatches is off.
    if (out.used.empty())
        out.used = matches;
    for (const cv::DMatch& m : out.used) {
        out.points1.push_back(out.keyPoints1[size_t(m.queryIdx)].pt);
        out.points2.push_back(out.keyPoints2[size_t(m.trainIdx)].pt);
    }
    return true;
}

// image1's corners mapped into image2; empty when fewer than four pairs or no homography.
std::vector<cv::Point2f> mappedCorners(const BriskPairing& pairing)
{
    if (pairing.points1.size() < 4)
        return {};
    // A homography needs four pairs. RANSAC counts a pair as an inlier when the mapped point lands
    // within 3 pixels of its partner in image2.
    const cv::Mat h = cv::findHomography(pairing.points1, pairing.points2, cv::RANSAC, 3.0);
    if (h.empty())
        return {};
    const float w = float(pairing.grey1.cols), ht = float(pairing.grey1.rows);
    // The corners go round the outline from the top left, so joining neighbours draws the frame
    // without crossing it.
    const std::vector<cv::Point2f> corners{{0, 0}, {w, 0}, {w, ht}, {0, ht}};
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(corners, mapped, h);
    return mapped;
}

cv::Mat matchPicture(const BriskPairing& pairing)
{
    cv::Mat picture;
    // A scalar of -1 lets OpenCV pick random colours; key points without a match are left out.
    cv::drawMatches(pairing.grey1, pairing.keyPoints1, pairing.grey2, pairing.keyPoints2, pairing.used,
                    picture, cv::Scalar::all(-1), cv::Scalar::all(-1), std::vector<char>(),
                    cv::DrawMatchesFlags::NOT_DRAW_SINGLE_POINTS);
    return picture;
}

} // namespace

void TemplateFinder(QImage& image, QImage templ, QList<QRectF>& found, double minScore)
{
    try {
        cv::Mat img, tpl;
        if (!greyOf(image, img) || !greyOf(templ, tpl) || tpl.rows > img.rows || tpl.cols > img.cols)
            return;
        cv::Mat scores;
        matchTemplateInBands(img, tpl, scores, cv::TM_CCOEFF_NORMED);
        // Scores up to 0.8 become 0, so a minScore below 0.8 has no further effect.
        cv::threshold(scores, scores, 0.8, 1.0, cv::THRESH_TOZERO);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        // Cleared scores are 0: stopping there ends the search whatever minScore is.
        while (best > 0 && best >= minScore) {
            // A score's position is the top left corner of the template laid on the image.
            found << QRectF(at.x, at.y, tpl.cols, tpl.rows);
            // Clears the whole peak so that its neighbours are not reported as further hits. The
            // fill compares adjacent scores and steps down by at most 0.1: from 0.95 it takes in
            // 0.86, but it stops where 0.85 borders a cleared 0. The seed itself is cleared too,
            // so each round makes progress.
            cv::floodFill(scores, at, cv::Scalar(0), nullptr, cv::Scalar(0.1), cv::Scalar(1.0), 4);
            cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        }
    } catch (const cv::Exception&) {
    }
}

QImage MatchBRISK(QImage image1, QImage image2, int, int threshold, int octaves, float patternScale,
                  bool filterMatches)
{
    try {
        BriskPairing pairing;
        if (!pairBrisk(image1, image2, threshold, octaves, patternScale, filterMatches, pairing))
            return {};
        cv::Mat picture = matchPicture(pairing);
        const std::vector<cv::Point2f> corners = mappedCorners(pairing);
        // drawMatches places image2 to the right of image1. With image1 640 wide, a mapped corner
        // at x = 100 is drawn at 740.
        const float shift = float(pairing.grey1.cols);
        for (size_t i = 0; i < corners.size(); ++i) {
            // The modulo joins the last corner to the first. Without a homography corners is empty
            // and the picture goes out without an outline.
            const cv::Point2f a = corners[i], b = corners[(i + 1) % corners.size()];
            cv::line(picture, cv::Point(cvRound(a.x + shift), cvRound(a.y)),
                     cv::Point(cvRound(b.x + shift), cvRound(b.y)), cv::Scalar(0, 255, 0), 4, cv::LINE_8);
        }
        return Mat2QImage(picture);
    } catch (const cv::Exception&) {
        return {};
    }
}

bool MatchBRISKPoints(QImage image1, QImage image2, QList<QPointF>& points1, QList<QPointF>& points2,
                      QList<QPointF>& corners, int, int threshold, int octaves, float patternScale,
                      bool filterMatches)
{
    try {
        BriskPairing pairing;
        if (!pairBrisk(image1, image2, threshold, octaves, patternScale, filterMatches, pairing))
            return false;
        const std::vector<cv::Point2f> mapped = mappedCorners(pairing);
        if (mapped.empty())
            return false;
        // The lists are touched only after every step that can fail. All pairs used are appended,
        // also those RANSAC rejected as outliers.
        for (size_t i = 0; i < pairing.points1.size(); ++i) {
            points1 << QPointF(pairing.points1[i].x, pairing.points1[i].y);
            points2 << QPointF(pairing.points2[i].x, pairing.points2[i].y);
        }
        for (const cv::Point2f& c : mapped)
            corners << QPointF(c.x, c.y);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

QImage invMatchBRISK(QImage image1, QImage image2, QList<QPointF> keyPoints1, QList<QPointF> keyPoints2,
                     int, int threshold, int octaves, float patternScale, bool)
{
    try {
        BriskPairing pairing;
        // With the filter off, pairBrisk uses every match.
        if (!pairBrisk(image1, image2, threshold, octaves, patternScale, false, pairing, keyPoints1,
                       keyPoints2))
            return {};
        return Mat2QImage(matchPicture(pairing));
    } catch (const cv::Exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Homography tracker

namespace {
constexpr int gridSide = 4;
constexpr int maxPoints = 500;
constexpr float matchWindow = 25.0F;
constexpr int minMatches = 6;
constexpr int minInliers = 16;
constexpr double reprojection = 4.0;
} // namespace

// Rows are query points and columns train points, the layout the matcher expects. With maxDelta 25
// a difference of exactly 25 still passes; both axes must pass.
cv::Mat windowedMask(const std::vector<cv::KeyPoint>& query, const std::vector<cv::KeyPoint>& train,
                     float maxDelta)
{
    if (query.empty() || train.empty())
        return {};
    cv::Mat mask(int(query.size()), int(train.size()), CV_8U, cv::Scalar::all(0));
    for (size_t i = 0; i < query.size(); ++i) {
        uchar* row = mask.ptr<uchar>(int(i));
        for (size_t j = 0; j < train.size(); ++j)
            row[j] = std::abs(query[i].pt.x - train[j].pt.x) <= maxDelta
                && std::abs(query[i].pt.y - train[j].pt.y) <= maxDelta;
    }
    return mask;
}

HomographyTracker::HomographyTracker()
    : matcher(cv::BFMatcher::create(cv::NORM_HAMMING, false)),
      detector(cv::FastFeatureDetector::create(10, true)),
      // ORB as extractor only: binary 32-byte descriptors; FAST leaves the angle unset, so the
      // sampling pattern stays practically unrotated.
      extractor(cv::ORB::create()),
      previousHomography(cv::Mat::eye(3, 3, CV_32F))
{
}

std::vector<cv::KeyPoint> HomographyTracker::detect(const cv::Mat& image) const
{
    std::vector<cv::KeyPoint> all;
    // 500 / 16 gives 31. The limit per cell spreads the points over the frame, so one richly
    // textured area cannot take them all.
    const int perCell = maxPoints / (gridSide * gridSide);
    for (int gy = 0; gy < gridSide; ++gy) {
        for (int gx = 0; gx < gridSide; ++gx) {
            // Multiplying before dividing makes neighbouring cells share their bounds, leaving no
            // gap: 10 columns split at 0, 2, 5, 7 and 10. Below 4 columns or rows some cells are
            // empty and are skipped.
            const int x0 = image.cols * gx / gridSide, x1 = image.cols * (gx + 1) / gridSide;
            const int y0 = image.rows * gy / gridSide, y1 = image.rows * (gy + 1) / gridSide;
            if (x1 <= x0 || y1 <= y0)
                continue;
            std::vector<cv::KeyPoint> cell;
            detector->detect(image(cv::Rect(x0, y0, x1 - x0, y1 - y0)), cell);
            cv::KeyPointsFilter::retainBest(cell, perCell);
            for (cv::KeyPoint& k : cell) {
                // The detector saw only the cell, so its coordinates are moved back into the
                // frame.
                k.pt.x += float(x0);
                k.pt.y += float(y0);
                all.push_back(k);
            }
        }
    }
    return all;
}

void HomographyTracker::describe(const cv::Mat& image, std::vector<cv::KeyPoint>& keyPoints,
                                 cv::Mat& descriptors) const
{
    extractor->compute(image, keyPoints, descriptors);
}

// Keeps order and count, so point i still belongs to descriptor row i when the mask is built.
std::vector<cv::KeyPoint> HomographyTracker::transformKeyPoints(const std::vector<cv::KeyPoint>& keyPoints,
                                                                const cv::Mat& homography) const
{
    std::vector<cv::KeyPoint> out;
    if (keyPoints.empty())
        return out;
    std::vector<cv::Point2f> in, mapped;
    cv::KeyPoint::convert(keyPoints, in);
    cv::perspectiveTransform(in, mapped, homography);
    for (const cv::Point2f& p : mapped)
        out.emplace_back(p, 1.0F);
    return out;
}

// Current points are the query side and reference points the train side. Entry i of both lists
// belongs to matches[i], and so does inlierMask[i].
void HomographyTracker::matchedPointPairs()
{
    referencePoints.clear();
    currentPoints.clear();
    for (const cv::DMatch& m : matches) {
        referencePoints.push_back(referenceKeyPoints[size_t(m.trainIdx)].pt);
        currentPoints.push_back(currentKeyPoints[size_t(m.queryIdx)].pt);
    }
}

void HomographyTracker::resetHomography()
{
    previousHomography = cv::Mat::eye(3, 3, CV_32F);
}

void HomographyTracker::drawMatchTracks()
{
    for (size_t i = 0; i < matches.size(); ++i) {
        // An empty mask hides nothing.
        if (!inlierMask.empty() && !inlierMask[i])
            continue;
        const cv::Point current(cvRound(currentPoints[i].x), cvRound(currentPoints[i].y));
        const cv::Point reference(cvRound(referencePoints[i].x), cvRound(referencePoints[i].y));
        cv::line(frame, current, reference, cv::Scalar(125, 255, 125), 1, cv::LINE_8);
        cv::circle(frame, current, 2, cv::Scalar(255, 0, 125), 1, cv::LINE_8);
    }
}

void HomographyTracker::run(cv::Mat& view, bool newReference)
{
    // Copies the header only: drawing into frame draws into the caller's pixels.
    frame = view;
    cv::cvtColor(frame, grey, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    currentKeyPoints = detect(grey);
    describe(grey, currentKeyPoints, currentDescriptors);
    matches.clear();
    inlierMask.clear();

    if (!referenceKeyPoints.empty()) {
        const std::vector<cv::KeyPoint> mapped =
            transformKeyPoints(currentKeyPoints, previousHomography.inv());
        const cv::Mat mask = windowedMask(mapped, referenceKeyPoints, matchWindow);
        if (!currentDescriptors.empty())
            matcher->match(currentDescriptors, referenceDescriptors, matches, mask);
        cv::drawKeypoints(frame, mapped, frame, cv::Scalar(255, 0, 0),
                          cv::DrawMatchesFlags::DRAW_OVER_OUTIMG);
        matchedPointPairs();
        if (int(matches.size()) < minMatches) {
            resetHomography();
        } else {
            // Estimated from reference to current, the direction the next run inverts.
            const cv::Mat h = cv::findHomography(referencePoints, currentPoints, cv::RANSAC,
                                                 reprojection, inlierMask);
            // Fewer than 16 inliers is too weak a base for the next search window, so the next run
            // starts from identity. With 6 to 15 matches this is bound to happen, yet the tracks
            // are still drawn.
            if (h.empty() || cv::countNonZero(inlierMask) < minInliers)
                resetHomography();
            else
                h.convertTo(previousHomography, CV_32F);
            drawMatchTracks();
        }
    } else {
        resetHomography();
        // A picture of our own, so the caller's first frame stays as it was.
        cv::Mat picture;
        cv::drawKeypoints(grey, currentKeyPoints, picture, cv::Scalar::all(-1));
        frame = picture;
    }

    if (newReference) {
        // Takes effect from the next run. A frame without key points leaves no reference, so the
        // next run goes through the branch above again.
        referenceKeyPoints = currentKeyPoints;
        // Cloned because plain assignment would share the buffer that the next describe may
        // overwrite.
        referenceDescriptors = currentDescriptors.clone();
    }
}

// The caller owns the result and must hand it to leaveMatchHomography once; null means OpenCV
// failed.
void* enterMatchHomography()
{
    try {
        return new HomographyTracker;
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

bool runMatchHomography(void* tracker, QImage& frame, bool newReference)
{
    if (!tracker)
        return true;
    try {
        if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_RGB888)
            return true;
        if (frame.format() == QImage::Format_RGB32)
            frame.bits();  // detach: the tracks go into this frame, not into its shared copies
        cv::Mat view = QImage2Mat(frame, false);
        if (view.empty())
            return true;
        // The pointer must come from enterMatchHomography, since the cast cannot check it.
        static_cast<HomographyTracker*>(tracker)->run(view, newReference);
    } catch (const cv::Exception&) {
    }
    return true;
}

void leaveMatchHomography(void* tracker)
{
    delete static_cast<HomographyTracker*>(tracker);
}
