#pragma once

#include "pixelorglobal.h"

// BGRA (QImage RGB32 memory order) to planar YUV 4:4:4, 4:2:2, 4:2:0, NV12 (BT.709, studio range)
// and to packed BGR, each in a plain and an SSSE3 form; YUY2 to luma, RGB or BGR.
//
// Destination planes: plane 0 luma, planes 1 and 2 Cb and Cr (NV12: plane 1 interleaved Cb, Cr;
// plane 2 unused), each with its own byte stride. Subsampled formats drop an odd last column
// (and for 4:2:0 and NV12 an odd last row). The SSSE3 forms fall back to the plain form when the
// processor lacks SSSE3 or when an output written with 16-byte streaming stores (luma rows, 4:4:4
// chroma, NV12 chroma, BGR) does not start every row on a 16-byte boundary. Their subsampled
// chroma averages before weighting and may differ from the plain form by one.
//
// The planar conversions, both forms, take one list of arguments.
using PlanarConversion = void(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                              uchar* const dst[3], const qint32 dstStride[3]);
PIXELOR_EXPORT PlanarConversion BGRA_YUV444, BGRA_YUV422, BGRA_YUV420, BGRA_NV12;
PIXELOR_EXPORT PlanarConversion BGRA_YUV444_SSSE3, BGRA_YUV422_SSSE3, BGRA_YUV420_SSSE3, BGRA_NV12_SSSE3;
PIXELOR_EXPORT void BGRA_BGR(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                             uchar* dst, qint32 dstStride);
PIXELOR_EXPORT void BGRA_BGR_SSSE3(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                                   uchar* dst, qint32 dstStride);

// `count` YUY2 pixels (Y0 Cb Y1 Cr per pair, BT.601 studio range) into dst[0]. Modes: 0 luma,
// 1 luma as 16-bit words Y << 8, 2 RGB, 3 RGBA, 4 BGR, 5 BGRA (alpha 255); other modes write
// nothing. Only whole pairs are converted: an odd last pixel is left out.
PIXELOR_EXPORT void unpack_yuy2(uchar* const dst[], const uchar* src, qint32 count, qint32 mode);
