#include "cvpanofocus.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <algorithm>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr int maxImages = 32;
constexpr int defaultFeatureCap = 1000;
constexpr double defaultRegistrationResolution = 0.6;

// Memory for the engine's blue-green-red copies of the images. Each fresh 4 KB page costs a page
// fault when first written, which on a virtual machine runs to tens of microseconds a page (a
// third of a second for sixteen 1000 x 700 tiles); the copies go into large blocks that the
// kernel may back with 2 MB pages. Where it does not, they cost what a plain allocation costs.
class PixelStore
{
public:
    PixelStore() = default;
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;
    ~PixelStore() { clear(); }

    // 64-byte aligned room for bytes, or null when the system has no memory to map.
    uchar* allocate(size_t bytes)
    {
        bytes = (bytes + 63) & ~size_t(63);
        if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < bytes) {
            const size_t size = std::max(blockSize, (bytes + hugePage - 1) & ~(hugePage - 1));
            void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                return nullptr;
            auto* base = reinterpret_cast<uchar*>((reinterpret_cast<quintptr>(mapped) + hugePage - 1) & ~quintptr(hugePage - 1));
            madvise(base, size, MADV_HUGEPAGE); // advice only: refused, the block still works
            m_blocks.push_back({mapped, size + hugePage, base, size, 0});
        }
        Block& block = m_blocks.back();
        uchar* room = block.base + block.used;
        block.used += bytes;
        return room;
    }

    void clear()
    {
        for (const Block& block : m_blocks)
            munmap(block.mapped, block.mappedSize);
        m_blocks.clear();
    }

private:
    static constexpr size_t hugePage = size_t(2) << 20;
    static constexpr size_t blockSize = size_t(32) << 20;
    struct Block
    {
        void* mapped;
        size_t mappedSize;
        uchar* base;
        size_t size;
        size_t used;
    };
    std::vector<Block> m_blocks;
};

// The image's pixels in blue-green-red order, in the store. 32-bit images without premultiplied
// alpha and RGB888 are read directly (alpha dropped, as Qt's conversion to RGB888 drops it);
// others go through Qt's conversion to RGB888 first.
cv::Mat toBgr(const QImage& image, PixelStore& store)
{
    if (image.isNull())
        return {};
    QImage source = image;
    int code = cv::COLOR_BGRA2BGR;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    case QImage::Format_RGB888:
        code = cv::COLOR_RGB2BGR;
        break;
    default:
        source = image.convertToFormat(QImage::Format_RGB888);
        code = cv::COLOR_RGB2BGR;
        break;
    }
    const cv::Mat view(source.height(), source.width(), code == cv::COLOR_RGB2BGR ? CV_8UC3 : CV_8UC4,
                       const_cast<uchar*>(source.constBits()), size_t(source.bytesPerLine()));
    cv::Mat bgr;
    if (uchar* room = store.allocate(size_t(source.width()) * size_t(source.height()) * 3))
        bgr = cv::Mat(source.height(), source.width(), CV_8UC3, room);
    cv::cvtColor(view, bgr, code); // writes into the store's room; allocates only without one
    return bgr;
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
    PixelStore store;
    std::vector<cv::Mat> images; // in the store, see toBgr
    int used = 0;
    int joined = 0;
    int featureCap = defaultFeatureCap;
    double registrationResolution = defaultRegistrationResolution;
};

cvPanoFocus::cvPanoFocus() : d(std::make_unique<Private>()) {}

cvPanoFocus::~cvPanoFocus() = default;

int cvPanoFocus::setImage(QImage image, QRectF*)
{
    d->images.push_back(toBgr(image, d->store));
    return 0;
}

int cvPanoFocus::resetImages()
{
    d->images.clear();
    d->store.clear();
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
    const std::vector<cv::Mat> inputs(d->images.begin(),
                                      d->images.begin() + std::min<ptrdiff_t>(ptrdiff_t(d->images.size()), maxImages));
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
