#pragma once

#include "pixelorglobal.h"

#include <QImage>
#include <QRectF>

#include <QRect>

#include <memory>

// Stitches overlapping images of one flat object, taken by moving the stage, into one panorama,
// and can cut away the black border the placed images leave around it.
//
// Stage scans are planar shifts, so the pipeline is the affine one for scans; features are SIFT,
// capped so that a grid of large tiles registers in seconds. The engine keeps one copy of each
// image, in OpenCV's blue-green-red order; the panorama comes back in the inputs' colours.
class PIXELOR_EXPORT cvPanoFocus
{
public:
    enum Result {
        Done = 0,
        StitchFailed = 1, // the stitcher refused (too few images, no usable overlap, unusable images)
        NoImages = 2,
        CropFailed = 3, // every line of the panorama showed a pure black pixel
    };

    cvPanoFocus();
    virtual ~cvPanoFocus();
    cvPanoFocus(const cvPanoFocus&) = delete;
    cvPanoFocus& operator=(const cvPanoFocus&) = delete;

    // The rectangle is not used.
    int setImage(QImage image, QRectF* rect = nullptr);
    int resetImages();
    int getImageNum();
    int getMaxImageNum();
    // Stitches the first getMaxImageNum images; the result is set only when 0 is returned. The
    // last argument is not used.
    int compute(QImage& result, bool crop, void* unused = nullptr);

    // The last compute: images handed to the stitcher and images the panorama holds (an OK
    // stitch may leave images out).
    int usedImages() const;
    int joinedImages() const;

    // Registration settings: the cap on SIFT features per image and the resolution, in
    // megapixels, at which images are registered.
    void setFeatureCap(int features);
    void setRegistrationResolution(double megapixels);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Peels one line at a time from every side of the image whose border line holds a pure black
// pixel (first three bytes 0) until no border line does: the part left, or an empty rectangle
// when nothing is. Formats other than RGB888 and 32-bit count as black everywhere.
PIXELOR_EXPORT QRect blackBorderCut(const QImage& image);
