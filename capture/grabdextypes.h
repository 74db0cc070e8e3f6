/*
 * Defines the plain records and constants that capture code exchanges as raw memory, with no
 * behaviour beyond a bytewise GUID comparison and two compile-time builders. One builder packs
 * four characters into a 32-bit code, the other turns that code into a subtype GUID, and the YUV
 * and MJPG subtypes come from the pair. A media type carries its format block as untyped bytes,
 * and its formattype decides which video header to read them as, hence where the bitmap header
 * lies. Static assertions pin sizes and offsets, so a changed field or packing stops the build.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The record layouts and result codes that the capture engine's callers keep from the original
// platform: a 16-byte GUID, COM-style results, the 40-byte bitmap header and the video format
// blocks that carry it (at offset 48 or 72).

typedef int32_t HRESULT;

constexpr HRESULT S_OK = 0;
// Not negative, so it passes a test such as hr >= 0 while failing a comparison with S_OK; callers
// have to choose the test they mean.
constexpr HRESULT S_FALSE = 1;
// Failure codes have the top bit set, so the cast to a signed 32-bit type makes them negative:
// 0x80004001 becomes -2147467263.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT VFW_E_NOT_FOUND = HRESULT(0x80040216u);

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

// Comparing raw bytes works because the fields add up to 4 + 2 + 2 + 8 = 16 with no padding, which
// the assertion above guarantees.
inline bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

constexpr uint32_t makeFourcc(char a, char b, char c, char d)
{
    // The step through uint8_t stops a negative char from spreading its sign into the higher
    // bytes. The first character lands in the lowest byte, so 'Y','U','Y','2' gives 0x32595559.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The media subtype of a four-character code.
constexpr GUID fourccGuid(uint32_t fourcc)
{
    // Only Data1 varies between these GUIDs, so two of them are equal exactly when their codes
    // are.
    return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID MEDIATYPE_Video = fourccGuid(makeFourcc('v', 'i', 'd', 's'));
constexpr GUID FORMAT_VideoInfo{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID FORMAT_VideoInfo2{0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

// The RGB subtypes from here to RGB32 differ from one another in Data1 alone, but their remaining
// bytes are not those of fourccGuid, so Data1 must not be taken for a character code.
constexpr GUID MEDIASUBTYPE_RGB8{0xE436EB7A, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB565{0xE436EB7B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB555{0xE436EB7C, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB32{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_ARGB32{0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}};
constexpr GUID MEDIASUBTYPE_YUY2 = fourccGuid(makeFourcc('Y', 'U', 'Y', '2'));
constexpr GUID MEDIASUBTYPE_UYVY = fourccGuid(makeFourcc('U', 'Y', 'V', 'Y'));
constexpr GUID MEDIASUBTYPE_NV12 = fourccGuid(makeFourcc('N', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_YV12 = fourccGuid(makeFourcc('Y', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_IYUV = fourccGuid(makeFourcc('I', 'Y', 'U', 'V'));
constexpr GUID MEDIASUBTYPE_I420 = fourccGuid(makeFourcc('I', '4', '2', '0'));
constexpr GUID MEDIASUBTYPE_MJPG = fourccGuid(makeFourcc('M', 'J', 'P', 'G'));
constexpr GUID MEDIASUBTYPE_Y800 = fourccGuid(makeFourcc('Y', '8', '0', '0'));

#pragma pack(push, 1)
// The fields already fall on their natural boundaries, so packing leaves the size at 40; it lowers
// the alignment to 1, which lets the header be read at any byte offset.
struct BITMAPINFOHEADER
{
    uint32_t biSize;
    int32_t biWidth;
    // The sign carries the row order, so size calculations need the magnitude: -480 still means
    // 480 rows.
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

constexpr uint32_t BI_RGB = 0;

struct RECT
{
    int32_t left, top, right, bottom;
};

#pragma pack(push, 4)
struct VIDEOINFOHEADER
{
    RECT rcSource;
    RECT rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    // Counted in units of 100 ns: 25 frames per second is 10,000,000 / 25 = 400000.
    int64_t AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

struct VIDEOINFOHEADER2
{
    RECT rcSource;
    RECT rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    int64_t AvgTimePerFrame;
    // The six 32-bit fields from here on add 24 bytes, which moves the bitmap header from offset
    // 48 to 72.
    uint32_t dwInterlaceFlags;
    uint32_t dwCopyProtectFlags;
    uint32_t dwPictAspectRatioX;
    uint32_t dwPictAspectRatioY;
    uint32_t dwControlFlags;
    uint32_t dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};
#pragma pack(pop)
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48 && sizeof(VIDEOINFOHEADER) == 88);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72 && sizeof(VIDEOINFOHEADER2) == 112);

// A media type; the format block is owned by whoever made the type (UtilDeleteMediaType frees
// types the engine hands out).
struct AM_MEDIA_TYPE
{
    GUID majortype;
    GUID subtype;
    int32_t bFixedSizeSamples;
    int32_t bTemporalCompression;
    uint32_t lSampleSize;
    GUID formattype;
    void *pUnk;
    // Bounds the block at pbFormat. Check that it covers the whole header struct before casting:
    // FORMAT_VideoInfo2 needs 112 bytes.
    uint32_t cbFormat;
    uint8_t *pbFormat;
};

// A device's size range for one format, as the format list reports it.
struct VIDEO_STREAM_CONFIG_CAPS
{
    GUID guid;
    uint32_t VideoStandard;
    int32_t InputSize[2];
    int32_t MinCroppingSize[2];
    int32_t MaxCroppingSize[2];
    int32_t CropGranularityX;
    int32_t CropGranularityY;
    int32_t CropAlignX;
    int32_t CropAlignY;
    int32_t MinOutputSize[2];
    int32_t MaxOutputSize[2];
    int32_t OutputGranularityX;
    int32_t OutputGranularityY;
    int32_t StretchTapsX;
    int32_t StretchTapsY;
    int32_t ShrinkTapsX;
    int32_t ShrinkTapsY;
    // The fields above end at byte 100, so four bytes of padding bring this one to 104 where
    // 64-bit integers align to 8. Packing the struct to 4 would shrink it to 124 and fail the
    // assertion.
    int64_t MinFrameInterval;
    int64_t MaxFrameInterval;
    int32_t MinBitsPerSecond;
    int32_t MaxBitsPerSecond;
};
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128);

// One proc-amp or camera-control property of the open device, in raw device units.
struct _PROCAMPFEATURES_
{
    int32_t property;   // -1 when the device does not offer it
    int32_t minimum;
    int32_t maximum;
    int32_t step;
    int32_t defaultValue;
    int32_t flags;      // 1 automatic, 2 manual
    int32_t value;
    int32_t reserved;
};
static_assert(sizeof(_PROCAMPFEATURES_) == 32);

struct _VIDEOFEATURES_
{
    uint32_t capabilities;
    uint32_t mode;
    uint8_t capabilityBits[4];   // flip horizontal, flip vertical, external trigger, trigger
    uint8_t modeBits[4];
};
static_assert(sizeof(_VIDEOFEATURES_) == 16);

constexpr int32_t PropertyFlagsAuto = 1;
constexpr int32_t PropertyFlagsManual = 2;
