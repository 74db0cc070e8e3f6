#include "cvpanofocus.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr int maxImages = 32;
constexpr int defaultFeatureCap = 1000;
constexpr double defaultRegistrationResolution = 0.6;

// Pixels in blue-green-red order, in one copy of any image Qt can convert: the image Qt converts
// to red-green-blue has its red and blue exchanged in place. The format still says RGB888; only
// the engine reads these bytes, through bgrView.
QImage toBgr(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage bgr = image.convertToFormat(QImage::Format_RGB888);
    bgr.rgbSwap();
    return bgr;
}

cv::Mat bgrView(const QImage& bgr)
{
    if (bgr.isNull())
        return {};
    return cv::Mat(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                   size_t(bgr.bytesPerLine()));
}

void releaseMat(void* mat) { delete static_cast<cv::Mat*>(mat); }

// The panorama in the inputs' colours. A whole panorama whose rows Qt can use as they are (on
// four-byte boundaries) is taken over by the image, red and blue exchanged in place; a cut or
// other widths are copied.
QImage fromBgr(const cv::Mat& bgr)
{
    const bool whole = bgr.isContinuous() && (reinterpret_cast<quintptr>(bgr.data) % 4) == 0 && bgr.step % 4 == 0;
    if (!whole) {
        const QImage view(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_RGB888);
        return view.rgbSwapped(); // a deep copy with red and blue in their places
    }
    auto* owner = new cv::Mat(bgr);
    QImage image(owner->data, owner->cols, owner->rows, int(owner->step), QImage::Format_RGB888, releaseMat, owner);
    image.rgbSwap();
    return image;
}

struct Pixels
{
    const uchar* data = nullptr;
    size_t step = 0;
    int channels = 0;

    bool hasKey(int x0, int y0, int width, int height) const
    {
        for (int y = y0; y < y0 + height; ++y) {
            const uchar* p = data + size_t(y) * step + size_t(x0) * size_t(channels);
            for (int x = 0; x < width; ++x, p += channels)
                if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                    return true;
        }
        return false;
    }
};

QRect peel(const Pixels& pixels, int width, int height)
{
    int x = 0, y = 0, w = width, h = height;
    while (w > 0 && h > 0) {
        const bool top = pixels.hasKey(x, y, w, 1);
        const bool left = pixels.hasKey(x, y, 1, h);
        const bool bottom = pixels.hasKey(x, y + h - 1, w, 1);
        const bool right = pixels.hasKey(x + w - 1, y, 1, h);
        if (!top && !left && !bottom && !right)
            return QRect(x, y, w, h);
        if (left) {
            ++x;
            --w;
        }
        if (top) {
            ++y;
            --h;
        }
        if (right)
            --w;
        if (bottom)
            --h;
    }
    return {};
}

} // namespace

QRect blackBorderCut(const QImage& image)
{
    int channels = 0;
    switch (image.format()) {
    case QImage::Format_RGB888:
        channels = 3;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        channels = 4;
        break;
    default:
        return {};
    }
    return peel({image.constBits(), size_t(image.bytesPerLine()), channels}, image.width(), image.height());
}

struct cvPanoFocus::Private
{
    std::vector<QImage> images; // blue-green-red bytes, see toBgr
    int used = 0;
    int joined = 0;
    int featureCap = defaultFeatureCap;
    double registrationResolution = defaultRegistrationResolution;
};

cvPanoFocus::cvPanoFocus() : d(std::make_unique<Private>()) {}

cvPanoFocus::~cvPanoFocus() = default;

int cvPanoFocus::setImage(QImage image, QRectF*)
{
    d->images.push_back(toBgr(image));
    return 0;
}

int cvPanoFocus::resetImages()
{
    d->images.clear();
    return 0;
}

int cvPanoFocus::getImageNum() { return int(d->images.size()); }

int cvPanoFocus::getMaxImageNum() { return maxImages; }

int cvPanoFocus::usedImages() const { return d->used; }

int cvPanoFocus::joinedImages() const { return d->joined; }

void cvPanoFocus::setFeatureCap(int features) { d->featureCap = features; }

void cvPanoFocus::setRegistrationResolution(double megapixels) { d->registrationResolution = megapixels; }

int cvPanoFocus::compute(QImage& result, bool crop, void*)
{
    d->used = 0;
    d->joined = 0;
    if (d->images.empty())
        return NoImages;
    std::vector<cv::Mat> inputs;
    for (size_t k = 0; k < d->images.size() && k < size_t(maxImages); ++k)
        inputs.push_back(bgrView(d->images[k]));
    d->used = int(inputs.size());
    cv::Mat panorama;
    // The stitcher throws on images it cannot use (null, too small for its pyramids).
    try {
        if (std::any_of(inputs.begin(), inputs.end(), [](const cv::Mat& m) { return m.empty(); }))
            return StitchFailed;
        cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        stitcher->setFeaturesFinder(cv::SIFT::create(d->featureCap));
        stitcher->setRegistrationResol(d->registrationResolution);
        if (stitcher->stitch(inputs, panorama) != cv::Stitcher::OK || panorama.empty())
            return StitchFailed;
        d->joined = int(stitcher->component().size());
    } catch (const cv::Exception&) {
        return StitchFailed;
    } catch (const std::exception&) {
        return StitchFailed;
    }
    if (crop) {
        const QRect cut = peel({panorama.data, panorama.step, panorama.channels()}, panorama.cols, panorama.rows);
        if (cut.isEmpty())
            return CropFailed;
        result = fromBgr(panorama(cv::Rect(cut.x(), cut.y(), cut.width(), cut.height())));
    } else {
        result = fromBgr(panorama);
    }
    return Done;
}
