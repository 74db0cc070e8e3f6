#pragma once

#include "pixelorglobal.h"

#include <QImage>

// Look-up tables for the colour bytes of 32-bit pixels. The main program reads tables 0, 2 and 4
// directly, so the layout (a size field, then eight tables of 257 entries, no gaps) is fixed.
struct IPPLUTS
{
    qint32 size;             // 8228, the record's size in bytes
    qint32 tables[8][257];   // 0 blue, 2 green, 4 red; 6 the equalised value channel
};
static_assert(sizeof(IPPLUTS) == 8228, "IPPLUTS crosses the library boundary");

// Grey-level counts of an 8-bit plane and the largest of them.
struct GRAYHISTO
{
    qint32 counts[256];
    qint32 maximum;
};
static_assert(sizeof(GRAYHISTO) == 257 * 4);

// Size field 8228 and every table the identity (entry 256 holds 256). A null record is ignored.
PIXELOR_EXPORT void LUTreset(IPPLUTS* luts);

// Bytes 0, 1, 2 of every pixel through tables 0, 2, 4 (low byte of the entry); byte 3 stays.
// Images that are not 32 bits per pixel are left unchanged.
PIXELOR_EXPORT void LUTapply32(QImage& image, IPPLUTS* luts);
// The same, the tables given by reference.
PIXELOR_EXPORT void LUTapply32(QImage& image, const IPPLUTS& luts);

PIXELOR_EXPORT void sGrayHisto(uchar* plane, int width, int height, int step, GRAYHISTO& histo);

// Every byte with low <= level <= high becomes 255; the others keep their level.
PIXELOR_EXPORT void sGrayTresh(uchar* plane, int width, int height, int step, int low, int high);
