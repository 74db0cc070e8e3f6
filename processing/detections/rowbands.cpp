#include "rowbands.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

namespace {

int bandsWanted(int bands)
{
    return bands > 0 ? bands : std::max(1, cv::getNumThreads());
}

// Runs work(band) for each band on OpenCV's threads; the first failure is thrown here, after all
// bands have ended.
template <typename Work>
void forEachBand(int count, const Work& work)
{
    std::exception_ptr failure;
    std::mutex failureLock;
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band) {
                try {
                    work(band);
                } catch (...) {
                    const std::lock_guard<std::mutex> hold(failureLock);
                    if (!failure)
                        failure = std::current_exception();
                }
            }
        },
        count);
    if (failure)
        std::rethrow_exception(failure);
}

// The rows of correlation the template matching sums in one tile: its block height for a
// template of these rows, widened to the size its Fourier transform takes.
int correlationTileRows(int scoreRows, int templRows)
{
    int rows = cvRound(templRows * 4.5);
    rows = std::max(rows, 256 - templRows + 1);
    rows = std::min(rows, scoreRows);
    const int transformRows = cv::getOptimalDFTSize(rows + templRows - 1);
    return std::min(transformRows - templRows + 1, scoreRows);
}

} // namespace

void matchTemplateInBands(const cv::Mat& image, const cv::Mat& templ, cv::Mat& scores, int method, int bands)
{
    const int scoreRows = image.rows - templ.rows + 1;
    const bool splittable = image.depth() == CV_8U && templ.type() == image.type() && templ.rows >= 1
        && templ.cols >= 1 && templ.rows <= image.rows && templ.cols <= image.cols;
    const int tile = splittable ? correlationTileRows(scoreRows, templ.rows) : 0;
    const int wholeTiles = tile > 0 ? scoreRows / tile : 0;
    const int count = std::min(bandsWanted(bands), wholeTiles);
    if (count < 2) {
        cv::matchTemplate(image, templ, scores, method);
        return;
    }
    // Each band starts at the tile nearest to an even share of the rows; the last keeps at least
    // one whole tile, so that its own tiles are sized as the whole call's.
    std::vector<int> firstTile(size_t(count), 0);
    for (int band = 1; band < count; ++band) {
        const int nearest = int(std::lround(double(scoreRows) * band / count / tile));
        firstTile[size_t(band)]
            = std::clamp(nearest, firstTile[size_t(band) - 1] + 1, wholeTiles - (count - band));
    }
    cv::Mat result(scoreRows, image.cols - templ.cols + 1, CV_32F);
    forEachBand(count, [&](int band) {
        const int first = firstTile[size_t(band)] * tile;
        const int end = band + 1 == count ? scoreRows : firstTile[size_t(band) + 1] * tile;
        cv::Mat part = result.rowRange(first, end);
        cv::matchTemplate(image.rowRange(first, end + templ.rows - 1), templ, part, method);
    });
    scores = result;
}
