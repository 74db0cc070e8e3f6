/*
 * Converts a frame by way of lookup tables that hold the multiplications, so a YUV pixel costs
 * only additions, shifts and clipping. The constructor fixes the subtype and geometry, and both
 * convert_to_rgb32 forms end in convert, which picks a loop by subtype. They differ in who owns
 * the output: the one-argument form needs the internal buffer, the other releases it.
 */
#include "colorspaceconverter.h"

#include <cstdlib>
#include <cstring>

namespace {

// Coefficients are 16.16 fixed point: 76309 / 65536 is about 1.164, the gain that stretches luma
// 16..235 to the full range. Chroma is centred on 128, so grey adds nothing.
struct Tables
{
    int32_t luma[256];
    int32_t redFromV[256];
    int32_t greenFromV[256];
    int32_t greenFromU[256];
    int32_t blueFromU[256];
    uint8_t clip[1024];

    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            luma[i] = (i - 16) * 76309;
            redFromV[i] = (i - 128) * 104597;
            greenFromV[i] = (i - 128) * 53279;
            greenFromU[i] = (i - 128) * 25675;
            blueFromU[i] = (i - 128) * 132201;
        }
        // Index 384 stands for value 0. Blue has the widest range, from -277 to 534, which lands
        // on entries 107 to 918, so no 8-bit input can leave the table.
        for (int i = 0; i < 1024; ++i)
            clip[i] = uint8_t(i < 384 ? 0 : i - 384 > 255 ? 255 : i - 384);
    }
};

// Filled once, before first use, then only read: every converter of every thread shares them.
const Tables &tables()
{
    static const Tables t;
    return t;
}

// The shift drops the fraction without rounding: y 235 with u and v at 128 gives 219 * 76309 =
// 16711671, which becomes 254 in all three colours.
inline void yuvPixel(const Tables &t, int y, int u, int v, unsigned char *out)
{
    const int32_t l = t.luma[y];
    const uint8_t *clip = t.clip + 384;
    out[0] = clip[(l + t.blueFromU[u]) >> 16];
    out[1] = clip[(l - t.greenFromU[u] - t.greenFromV[v]) >> 16];
    out[2] = clip[(l + t.redFromV[v]) >> 16];
    out[3] = 255;
}

unsigned char *allocateOutput(int32_t pixelCount)
{
    if (pixelCount < 1)
        return nullptr;
    return static_cast<unsigned char *>(std::calloc(size_t(pixelCount), 4));
}

} // namespace

CColorSpaceConverter::CColorSpaceConverter(GUID subtype, int width, int height, bool inPlace)
    : m_subtype(subtype), m_width(width), m_height(height)
{
    // Builds the shared tables now, so the first frame does not pay for it.
    tables();
    const int64_t count = int64_t(width) * height;
    // Zero marks an unusable size. The limit keeps four bytes per pixel within int32_t, and the
    // product is taken in 64 bits so that it cannot overflow before the test.
    m_pixelCount = width > 0 && height > 0 && count <= INT32_MAX / 4 ? int32_t(count) : 0;
    // A chroma plane holds a quarter of the pixels: 640 x 480 puts the second one at 307200 +
    // 76800 = 384000.
    m_secondPlaneOffset = m_pixelCount + m_pixelCount / 4;
    if (!inPlace)
        m_buffer = allocateOutput(m_pixelCount);
}

CColorSpaceConverter::~CColorSpaceConverter() { std::free(m_buffer); }

void CColorSpaceConverter::set_inPlace(bool inPlace)
{
    if (inPlace) {
        std::free(m_buffer);
        m_buffer = nullptr;
    } else if (!m_buffer) {
        m_buffer = allocateOutput(m_pixelCount);
    }
}

const unsigned char *CColorSpaceConverter::convert_to_rgb32(unsigned char *source)
{
    if (!m_buffer)
        return nullptr;
    return convert(source, m_buffer) ? m_buffer : nullptr;
}

bool CColorSpaceConverter::convert_to_rgb32(unsigned char *source, unsigned char *destination)
{
    // After this the one-argument form returns null until set_inPlace(false) allocates again.
    std::free(m_buffer);
    m_buffer = nullptr;
    if (!destination)
        return false;
    return convert(source, destination);
}

bool CColorSpaceConverter::convert(const unsigned char *src, unsigned char *out) const
{
    const bool planarYV12 = m_subtype == MEDIASUBTYPE_YV12;
    const bool planarUV = m_subtype == MEDIASUBTYPE_IYUV || m_subtype == MEDIASUBTYPE_I420;
    const bool nv12 = m_subtype == MEDIASUBTYPE_NV12;
    const bool yuy2 = m_subtype == MEDIASUBTYPE_YUY2;
    const bool rgb24 = m_subtype == MEDIASUBTYPE_RGB24;
    const bool rgb555 = m_subtype == MEDIASUBTYPE_RGB555;
    const bool rgb565 = m_subtype == MEDIASUBTYPE_RGB565;
    if (!(planarYV12 || planarUV || nv12 || yuy2 || rgb24 || rgb555 || rgb565))
        return false;
    // A known subtype with no source or no pixels counts as success, and the output stays
    // untouched.
    if (!src || m_pixelCount < 1)
        return true;
    const Tables &t = tables();
    const int w = m_width, h = m_height;
    if (planarYV12 || planarUV || nv12) {
        const unsigned char *yPlane = src;
        const unsigned char *firstChroma = src + m_pixelCount;
        const unsigned char *secondChroma = src + m_secondPlaneOffset;
        // YV12 stores V before U; the other planar subtypes store U first.
        const unsigned char *uPlane = planarYV12 ? secondChroma : firstChroma;
        const unsigned char *vPlane = planarYV12 ? firstChroma : secondChroma;
        size_t chroma = 0;
        const size_t outStride = size_t(w) * 4;
        for (int row = 0; row + 1 < h; row += 2) {
            // One chroma sample serves a 2 x 2 block, so the index advances once per block and
            // runs on across rows without padding. In NV12 sample 5 is the byte pair 10 and 11.
            for (int col = 0; col + 1 < w; col += 2, ++chroma) {
                int u, v;
                if (nv12) {
                    u = firstChroma[2 * chroma];
                    v = firstChroma[2 * chroma + 1];
                } else {
                    u = uPlane[chroma];
                    v = vPlane[chroma];
                }
                const size_t top = size_t(row) * w + col, bottom = top + w;
                unsigned char *o = out + size_t(row) * outStride + size_t(col) * 4;
                yuvPixel(t, yPlane[top], u, v, o);
                yuvPixel(t, yPlane[bottom], u, v, o + outStride);
                yuvPixel(t, yPlane[top + 1], u, v, o + 4);
                yuvPixel(t, yPlane[bottom + 1], u, v, o + outStride + 4);
            }
        }
        return true;
    }
    if (yuy2) {
        // Four bytes Y0 U Y1 V make two pixels sharing one chroma pair. An odd pixel count leaves
        // the last pixel unwritten.
        for (int32_t i = 0; i < m_pixelCount / 2; ++i, src += 4, out += 8) {
            yuvPixel(t, src[0], src[1], src[3], out);
            yuvPixel(t, src[2], src[1], src[3], out + 4);
        }
        return true;
    }
    for (int32_t i = 0; i < m_pixelCount; ++i, out += 4) {
        if (rgb24) {
            out[0] = src[0], out[1] = src[1], out[2] = src[2];
            src += 3;
        } else {
            // The 16-bit pixel is little-endian. Fields are shifted up with zero low bits, so full
            // red in RGB565, 0xF800, gives 31 << 3 = 248, not 255.
            const unsigned p = unsigned(src[0]) | unsigned(src[1]) << 8;
            src += 2;
            out[0] = uint8_t((p & 0x1F) << 3);
            if (rgb555) {
                out[1] = uint8_t(((p >> 5) & 0x1F) << 3);
                out[2] = uint8_t(((p >> 10) & 0x1F) << 3);
            } else {
                out[1] = uint8_t(((p >> 5) & 0x3F) << 2);
                out[2] = uint8_t((p >> 11) << 3);
            }
        }
        out[3] = 255;
    }
    return true;
}
