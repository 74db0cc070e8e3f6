#pragma once

#include "pixelorglobal.h"

#include <QtGlobal>

#include <memory>

// Focus stacking: fuses frames of one scene taken at different focus distances into one frame in
// which every byte comes from the frame that is sharpest there (the largest difference between
// the frame and its Gaussian-blurred copy; ties go to the later frame).
//
// The caller owns every buffer: it describes the one frame format, hands over frame pointers that
// must stay valid until compute returns or resetImages, and receives the result in a buffer of
// the same format. Frames fold one at a time into the output and one running best-measure
// buffer, each frame blurred in row strips, so memory stays at one output-sized buffer plus a
// strip however many frames take part. The fold can also be fed frame by frame (beginFusion,
// addFrame, finishFusion) by a caller that decodes one frame at a time.
//
// Results: 0 done; otherwise nothing is written to the output.
class PIXELOR_EXPORT cvMultiFocus
{
public:
    enum Refusal {
        NoFrames = 1,
        BadDescription = 2, // bits per pixel other than 8, 24, 32; rows shorter than width x channels
        BadKernel = 3,      // kernel sizes must be odd and positive
        NotStarted = 4,     // addFrame or finishFusion without beginFusion
        TooManyFrames = 5,  // addFrame past getMaxImageNum
    };

    cvMultiFocus();
    virtual ~cvMultiFocus();
    cvMultiFocus(const cvMultiFocus&) = delete;
    cvMultiFocus& operator=(const cvMultiFocus&) = delete;

    void setDescription(quint32 width, quint32 height, quint32 bytesPerLine, quint32 bitsPerPixel);
    int setImage(uchar* frame);
    int resetImages();
    int getImageNum();
    int getMaxImageNum();
    // Fuses the first getMaxImageNum frames set; the last two values are not used.
    int compute(uchar* out, quint32 kernelWidth, quint32 kernelHeight, quint32 unused1 = 0, quint32 unused2 = 0);

    // The same fold for frames that arrive one at a time. out receives the fusion of the frames
    // added so far after every addFrame; finishFusion releases the working buffer.
    int beginFusion(uchar* out, quint32 kernelWidth, quint32 kernelHeight);
    int addFrame(const uchar* frame);
    int finishFusion();
    int fusedFrames() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Fusion with ready-made measures of one byte per pixel: every channel of a pixel comes from the
// frame with the strictly greatest measure there (frame 1 wins a tie with frame 0, later ties
// keep the earlier). With one frame the output is a copy of it; with none nothing is written.
PIXELOR_EXPORT void opFusion8(uchar* out, uchar** frames, uchar** measures, int width, int height,
                              int frameStep, int measureStep, int count);
PIXELOR_EXPORT void opFusion24(uchar* out, uchar** frames, uchar** measures, int width, int height,
                               int frameStep, int measureStep, int count);
PIXELOR_EXPORT void opFusion32(uchar* out, uchar** frames, uchar** measures, int width, int height,
                               int frameStep, int measureStep, int count);
