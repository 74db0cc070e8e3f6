#pragma once

#include "grabdextypes.h"

// Turns one frame of YV12, IYUV, I420, NV12, YUY2, RGB24, RGB555 or RGB565 into 32-bit BGRA
// (alpha 255) with integer BT.601 arithmetic. Rows are one continuous run of pixels, written in
// the same order (no flip). Odd widths or heights of the 4:2:0 formats convert the whole 2 x 2
// blocks only; the last odd row or column keeps what the output held.
class CColorSpaceConverter
{
public:
    CColorSpaceConverter(GUID subtype, int width, int height, bool inPlace);
    virtual ~CColorSpaceConverter();
    CColorSpaceConverter(const CColorSpaceConverter &) = delete;
    CColorSpaceConverter &operator=(const CColorSpaceConverter &) = delete;

    void set_inPlace(bool inPlace);
    // Into the converter's own buffer; null without one or for a subtype it does not know.
    const unsigned char *convert_to_rgb32(unsigned char *source);
    // Into destination (width x height x 4 bytes); the converter holds no buffer afterwards.
    bool convert_to_rgb32(unsigned char *source, unsigned char *destination);

private:
    bool convert(const unsigned char *source, unsigned char *out) const;

    GUID m_subtype;
    int32_t m_width;
    int32_t m_height;
    int32_t m_pixelCount;
    int32_t m_secondPlaneOffset;
    unsigned char *m_buffer = nullptr;
};
