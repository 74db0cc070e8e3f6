/*
 * Builds, copies and frees media types, reads picture geometry out of their format blocks,
 * converts text between UTF-8 and UTF-16, and does aspect-ratio and timecode arithmetic.
 * CreateMediaType attaches a zeroed block, InitMediaType fills it for a subtype and size, and
 * UtilDeleteMediaType releases both. GetBMIHeader checks the block's kind and length, and
 * GetAvgTimePerFrame relies on that check before it reads. Apart from the per-thread text buffer
 * of GUIDToString, the functions keep no state that changes between calls.
 */
#include "dsutils.h"

#include "capture/capturedevice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const unsigned short *u16(const char16_t *text) { return reinterpret_cast<const unsigned short *>(text); }

// Works in double so that the product cannot overflow 32 bits, and rounds halves away from zero: 5
// * 1 / 2 gives 3.
int32_t mulDiv(int32_t value, uint32_t numerator, uint32_t denominator)
{
    if (denominator == 0)
        return -1;
    return int32_t(std::llround(double(value) * numerator / denominator));
}

} // namespace

// pbFormat must come from malloc or calloc, as CreateMediaType and CopyMediaType allocate it. The
// cleared fields make a second call do nothing.
void CDSUtils::UtilFreeMediaType(AM_MEDIA_TYPE &type)
{
    std::free(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    type.pUnk = nullptr;
}

void CDSUtils::UtilDeleteMediaType(AM_MEDIA_TYPE *type)
{
    if (!type)
        return;
    UtilFreeMediaType(*type);
    delete type;
}

AM_MEDIA_TYPE *CDSUtils::CreateMediaType(const GUID &formatType, uint32_t formatSize)
{
    auto *type = new AM_MEDIA_TYPE{};
    type->formattype = formatType;
    if (formatSize) {
        type->pbFormat = static_cast<uint8_t *>(std::calloc(formatSize, 1));
        // If calloc fails the size stays 0, so cbFormat does not claim bytes that pbFormat lacks.
        // The caller still gets a type and has to check pbFormat.
        type->cbFormat = type->pbFormat ? formatSize : 0;
    }
    return type;
}

AM_MEDIA_TYPE *CDSUtils::CopyMediaType(const AM_MEDIA_TYPE *type)
{
    if (!type)
        return nullptr;
    auto *copy = new AM_MEDIA_TYPE(*type);
    // The structure copy also took the source's block pointer. It is cleared at once so that the
    // two types cannot free the same block, even when malloc fails.
    copy->pbFormat = nullptr;
    copy->cbFormat = 0;
    if (type->cbFormat && type->pbFormat) {
        copy->pbFormat = static_cast<uint8_t *>(std::malloc(type->cbFormat));
        if (copy->pbFormat) {
            std::memcpy(copy->pbFormat, type->pbFormat, type->cbFormat);
            copy->cbFormat = type->cbFormat;
        }
    }
    return copy;
}

BITMAPINFOHEADER *CDSUtils::GetBMIHeader(const AM_MEDIA_TYPE *type)
{
    if (!type || !type->pbFormat)
        return nullptr;
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER))
        return reinterpret_cast<BITMAPINFOHEADER *>(type->pbFormat + 48);
    if (type->formattype == FORMAT_VideoInfo2 && type->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return reinterpret_cast<BITMAPINFOHEADER *>(type->pbFormat + 72);
    return nullptr;
}

int64_t CDSUtils::GetAvgTimePerFrame(const AM_MEDIA_TYPE *type)
{
    // A non-null header proves a known format and a block long enough for the eight bytes at 40. A
    // result of 0 can therefore mean an unusable type as well as an unset frame time.
    if (!GetBMIHeader(type))
        return 0;
    int64_t t;
    std::memcpy(&t, type->pbFormat + 40, sizeof t);   // same place in both format blocks
    return t;
}

uint32_t CDSUtils::GetImageSize(const BITMAPINFOHEADER *header)
{
    if (!header)
        return 0;
    // The sign of biHeight only tells the row order, so it is dropped; a negative width counts as
    // 0. YUY2 at 640 by -480 gives 480 * 16 * 640 / 8 = 614400 bytes.
    const uint64_t height = uint64_t(std::llabs(header->biHeight));
    const uint64_t width = uint64_t(std::max(header->biWidth, 0));
    uint64_t bits = header->biBitCount;
    if (header->biCompression == makeFourcc('Y', 'U', 'Y', '2') || header->biCompression == makeFourcc('U', 'Y', 'V', 'Y'))
        bits = 16;
    return uint32_t(height * bits * width / 8);
}

// Gives a pointer to the picture's top row and the step to the next row down. For a bottom-up
// picture the step is negative and the pointer starts at the last row in memory, so adding stride
// walks down the picture in either layout. topDown overrides a positive biHeight. If info or an
// output pointer is null, nothing is written.
void CDSUtils::GetVideoInfoParameters(const VIDEOINFOHEADER *info, uint8_t *buffer, int32_t *width,
                                      int32_t *height, int32_t *stride, uint8_t **firstRow, bool topDown)
{
    if (!info || !width || !height || !stride || !firstRow)
        return;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    int32_t bytesPerRow = h.biWidth;
    // Whole-byte depths are padded to 4 bytes: 638 pixels of 24 bits take 1914 bytes in a row of
    // 1916. Other depths, such as the 12 bits of NV12 with its plane of single bytes, count
    // biWidth bytes a row.
    if (h.biBitCount && h.biBitCount % 8 == 0)
        bytesPerRow = ((h.biBitCount / 8) * h.biWidth + 3) & ~3;
    const RECT &r = info->rcSource;
    const bool bottomUp = h.biHeight >= 0 && !topDown;
    // An empty source rectangle stands for the whole picture.
    if (r.right == r.left || r.bottom == r.top) {
        *width = h.biWidth;
        *height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        *stride = bottomUp ? -bytesPerRow : bytesPerRow;
        *firstRow = bottomUp ? buffer + ptrdiff_t(*height - 1) * bytesPerRow : buffer;
    } else {
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        // Byte offset of the left edge: left 10 at 24 bits gives 30. Bottom-up, row `top` lies
        // biHeight - top - 1 rows into memory, so height 480 and top 20 start at row 459.
        const ptrdiff_t column = ptrdiff_t(h.biBitCount) * r.left / 8;
        *stride = bottomUp ? -bytesPerRow : bytesPerRow;
        *firstRow = bottomUp ? buffer + ptrdiff_t(h.biHeight - r.top - 1) * bytesPerRow + column
                             : buffer + ptrdiff_t(r.top) * bytesPerRow + column;
    }
}

void CDSUtils::InitMediaType(AM_MEDIA_TYPE *type, const GUID *subtype, int width, int height, float fps,
                             const GUID &formatType)
{
    const bool v2 = formatType == FORMAT_VideoInfo2;
    if (!type || !subtype || !type->pbFormat || type->cbFormat < (v2 ? 112u : 88u))
        return;
    // Zeroing leaves the source rectangle empty, which GetVideoInfoParameters reads as the whole
    // picture.
    std::memset(type->pbFormat, 0, v2 ? 112 : 88);
    BITMAPINFOHEADER *h;
    // Frame time in units of 100 ns, truncated: 30 fps gives 333333. The test keeps a zero rate
    // out of the division.
    const int64_t avg = fps > 0 ? int64_t(10000000.0f / fps) : 0;
    if (v2) {
        auto *info = reinterpret_cast<VIDEOINFOHEADER2 *>(type->pbFormat);
        info->dwPictAspectRatioX = 4;
        info->dwPictAspectRatioY = 3;
        info->AvgTimePerFrame = avg;
        h = &info->bmiHeader;
    } else {
        auto *info = reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat);
        info->AvgTimePerFrame = avg;
        h = &info->bmiHeader;
    }
    uint16_t bits = 0xFFFF;
    if (*subtype == MEDIASUBTYPE_RGB8)
        bits = 8;
    else if (*subtype == MEDIASUBTYPE_RGB565 || *subtype == MEDIASUBTYPE_RGB555)
        bits = 16;
    else if (*subtype == MEDIASUBTYPE_RGB24)
        bits = 24;
    else if (*subtype == MEDIASUBTYPE_RGB32 || *subtype == MEDIASUBTYPE_ARGB32)
        bits = 32;
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = bits;
    h->biCompression = subtype->Data1;
    const int64_t absHeight = std::llabs(int64_t(height));
    // Rows are rounded up to 32 bits: 638 pixels at 24 bits are 15312 bits, rounded to 15328, or
    // 1916 bytes. lSampleSize below rounds bytes instead and reaches the same number, so the two
    // formulas must change together.
    h->biSizeImage = uint32_t(absHeight * (((int64_t(width) * bits + 31) & ~int64_t(31)) / 8));
    type->majortype = MEDIATYPE_Video;
    type->subtype = *subtype;
    type->bFixedSizeSamples = 1;
    type->bTemporalCompression = 0;
    type->lSampleSize = uint32_t((((int64_t(bits) * width + 31) / 8) & ~int64_t(3)) * absHeight);
    type->formattype = formatType;
    type->pUnk = nullptr;
    type->cbFormat = v2 ? 112 : 88;
}

const char *CDSUtils::GUIDToString(const GUID *guid)
{
    thread_local char text[40];
    if (!guid)
        return "";
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid->Data1,
                  guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
                  guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
    return text;
}

HRESULT CDSUtils::EnumerateDevices(std::vector<std::u16string> &names)
{
    for (const CaptureDeviceEntry &e : listCaptureDevices()) {
        // One UTF-16 unit per UTF-8 byte is enough room, since a four-byte sequence becomes two
        // units and shorter ones become one. The returned count includes the terminator, hence n -
        // 1.
        std::u16string wide(e.name.size() + 1, u'\0');
        const int n = AnsiToWide(reinterpret_cast<unsigned short *>(wide.data()), e.name.c_str(), int(wide.size()));
        wide.resize(n > 0 ? size_t(n - 1) : 0);
        names.push_back(wide);
    }
    return S_OK;
}

HRESULT CDSUtils::SaveGraphFile(void *, const unsigned short *) { return E_NOTIMPL; }
HRESULT CDSUtils::LoadGraphFile(void *, const unsigned short *) { return E_FAIL; }

// The result is a literal: it stays valid for the whole run and must not be freed.
const unsigned short *VideoSubtypeName(const GUID *subtype)
{
    struct Name { GUID guid; const char16_t *text; };
    static const Name names[] = {
        {MEDIASUBTYPE_RGB565, u"RGB565"},
        {MEDIASUBTYPE_RGB555, u"RGB555"},
        {MEDIASUBTYPE_RGB24, u"RGB24"},
        {MEDIASUBTYPE_RGB32, u"RGB32"},
        {fourccGuid(makeFourcc('Y', 'V', 'U', '9')), u"YVU9"},
        {fourccGuid(makeFourcc('Y', '4', '1', '1')), u"YVU9"},
        {MEDIASUBTYPE_YUY2, u"YUY2"},
        {MEDIASUBTYPE_UYVY, u"UYVY"},
        {fourccGuid(makeFourcc('Y', '2', '1', '1')), u"Y211"},
        {MEDIASUBTYPE_IYUV, u"IYUV"},
        {MEDIASUBTYPE_MJPG, u"MJPG"},
        {fourccGuid(makeFourcc('d', 'v', 's', 'd')), u"DV(SD)"},
        {fourccGuid(makeFourcc('d', 'v', 'h', 'd')), u"DV(HD)"},
        {MEDIASUBTYPE_ARGB32, u"ARGB 32"},
        {fourccGuid(makeFourcc('v', '2', '1', '0')), u"V210"},
        {fourccGuid(makeFourcc('r', '2', '1', '0')), u"R210"},
        {MEDIASUBTYPE_YV12, u"YV12"},
        {MEDIASUBTYPE_NV12, u"NV12"},
        {fourccGuid(makeFourcc('P', '0', '1', '0')), u"P010"},
        {fourccGuid(makeFourcc('H', 'D', 'Y', 'C')), u"HDYC"},
        {MEDIASUBTYPE_Y800, u"Y800"},
        {MEDIASUBTYPE_I420, u"I420"},
    };
    if (subtype)
        for (const Name &n : names)
            if (n.guid == *subtype)
                return u16(n.text);
    return u16(u"????");
}

bool GuidIsFcc(const GUID *guid, uint32_t fourcc)
{
    return guid && *guid == fourccGuid(fourcc);
}

// Encodes into a string first, so the length is known before destination is touched and text that
// does not fit leaves no partial copy. The source must end in a zero, as no length is passed.
int WideToAnsi(char *destination, const unsigned short *source, int size)
{
    if (!source || size < 0 || (destination && size == 0))
        return 0;
    std::string out;
    for (const unsigned short *p = source;; ++p) {
        uint32_t c = *p;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
        // below as F0 9F 98 80. Reading p[1] stays inside the text because *p is not the
        // terminator here.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no UTF-8 form and becomes the replacement
            // character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18), out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
        if (c == 0)
            break;
    }
    if (!destination)
        return int(out.size());
    if (int(out.size()) > size)
        return 0;
    std::memcpy(destination, out.data(), out.size());
    return int(out.size());
}

// Mirrors WideToAnsi; size and the result count UTF-16 units, not bytes, hence the doubled length
// in the final copy.
int AnsiToWide(unsigned short *destination, const char *source, int size)
{
    if (!source || size < 0 || (destination && size == 0))
        return 0;
    std::u16string out;
    const auto *p = reinterpret_cast<const uint8_t *>(source);
    for (;;) {
        uint32_t c = *p++;
        int extra = 0;
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload:
        // E2 announces two and leaves 2. A continuation byte in lead position, or F8 and above,
        // sets extra to -1 and becomes U+FFFD.
        if (c >= 0xF0 && c < 0xF8)
            extra = 3, c &= 0x07;
        else if (c >= 0xE0)
            extra = c < 0xF0 ? 2 : -1, c &= 0x0F;
        else if (c >= 0xC0)
            extra = 1, c &= 0x1F;
        else if (c >= 0x80)
            extra = -1;
        if (extra < 0) {
            c = 0xFFFD;
        } else {
            for (int i = 0; i < extra; ++i) {
                // The byte that breaks a sequence is not consumed but read next as a lead byte.
                // This also keeps a sequence cut off by the terminator from running past the end
                // of the text.
                if ((*p & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    break;
                }
                c = c << 6 | (*p++ & 0x3F);
            }
        }
        // Splits a value beyond 16 bits into a pair: 0x1F600 less 0x10000 is 0xF600, giving D83D
        // and DE00.
        if (c >= 0x10000 && c < 0x110000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c > 0xFFFF ? 0xFFFD : c);
        }
        if (c == 0)
            break;
    }
    if (!destination)
        return int(out.size());
    if (int(out.size()) > size)
        return 0;
    std::memcpy(destination, out.data(), out.size() * 2);
    return int(out.size());
}

void LetterBoxing(RECT *r, uint32_t aspectX, uint32_t aspectY)
{
    if (!r || aspectY == 0 || aspectX == 0)
        return;
    const float a = float(aspectX) / float(aspectY);
    const float w = float(std::abs(r->right - r->left));
    const float h = float(std::abs(r->bottom - r->top));
    // The height that the full width calls for. 640x480 at 16:9 wants 360, so 60 rows go at top
    // and bottom. 1920x1080 at 4:3 wants 1440, more than there is, so 240 columns go at each side
    // instead.
    const float wanted = w / a;
    if (h >= wanted) {
        const float d = std::fabs(wanted - h) / 2;
        r->top = int32_t(float(r->top) + d);
        r->bottom = int32_t(float(r->bottom) - d);
    } else {
        const float d = std::fabs(h * a - w) / 2;
        r->left = int32_t(float(r->left) + d);
        r->right = int32_t(float(r->right) - d);
    }
}

// Moves the rectangle to the origin and stretches a side for a ratio whose parts differ. 720x480
// at 8:9 for a 1:1 destination becomes 720 by 480 * 9 / 8 = 540. Identical ratios leave the size
// alone.
RECT CorrectAspectRatio(RECT source, uint32_t sourceX, uint32_t sourceY, uint32_t destinationX,
                        uint32_t destinationY)
{
    RECT out{0, 0, source.right - source.left, source.bottom - source.top};
    if (sourceX != destinationX || sourceY != destinationY) {
        if (sourceX > sourceY)
            out.right = mulDiv(out.right, sourceX, sourceY);
        else if (sourceX < sourceY)
            out.bottom = mulDiv(out.bottom, sourceY, sourceX);
        if (destinationX > destinationY)
            out.bottom = mulDiv(out.bottom, destinationX, destinationY);
        else if (destinationX < destinationY)
            out.right = mulDiv(out.right, destinationY, destinationX);
    }
    return out;
}

HRESULT CalculateOutputRectangle(int width, int height, uint32_t sourceX, uint32_t sourceY,
                                 uint32_t destinationX, uint32_t destinationY, RECT *out)
{
    if (out)
        *out = CorrectAspectRatio(RECT{0, 0, width, height}, sourceX, sourceY, destinationX, destinationY);
    return S_OK;
}

int TimeToTimecode(int64_t time, double fps, char *destination, int capacity)
{
    // Written as !(fps > 0) so that NaN is refused along with zero and negative rates.
    if (!destination || capacity < 1 || !(fps > 0))
        return -1;
    // time counts units of 100 ns. At 25 fps, 37234800000 gives 93087 frames: 1 hour takes 90000,
    // 2 minutes 3000 and 3 seconds 75, which leaves 12 and prints "25.0 01:02:03:12".
    int64_t frames = int64_t(double(time) * fps / 10000000.0);
    const int64_t hours = int64_t(double(frames) / (fps * 3600));
    if (hours > 0)
        frames -= int64_t(double(hours) * fps * 3600);
    const int64_t minutes = int64_t(double(frames) / (fps * 60));
    if (minutes > 0)
        frames -= int64_t(double(minutes) * fps * 60);
    const int64_t seconds = int64_t(double(frames) / fps);
    if (seconds > 0)
        frames -= int64_t(double(seconds) * fps);
    const int n = std::snprintf(destination, size_t(capacity), "%.1f %.2d:%.2d:%.2d:%.2d", fps, int(hours),
                                int(minutes), int(seconds), int(frames));
    // snprintf returns the length it needed, so a result of capacity or more means the text was
    // cut.
    if (n < 0 || n >= capacity) {
        destination[0] = '\0';
        return -1;
    }
    return n;
}
