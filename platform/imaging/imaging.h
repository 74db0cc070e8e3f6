#pragma once

#include <cstdint>

// Copies, inversions, masked copies and plane splits/merges of 8-bit pixel regions, in place of
// the vendor primitives the original code called. Regions are (width, height) in pixels; steps are
// byte counts from one row to the next. A region of zero or negative size, or a step shorter than
// a row, does nothing and answers false; nothing throws.
namespace imaging {

bool copyBytes(const uint8_t* src, uint8_t* dst, int length);

// dst = ~src, one channel. src and dst may be the same region (in place).
bool invert(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height);

// Pixels of `channels` interleaved bytes (1, 3 or 4) are copied where the mask byte is not 0.
bool copyMasked(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height,
                const uint8_t* mask, int maskStep, int channels);

// Byte k of each four-byte pixel goes to planes[k].
bool split4(const uint8_t* src, int srcStep, uint8_t* const planes[4], int planeStep, int width,
            int height);

// Interleaves `count` planes (3 or 4) into pixels of `count` bytes.
bool merge(const uint8_t* const planes[], int count, int planeStep, uint8_t* dst, int dstStep,
           int width, int height);

// Mirrors four-byte pixels in place: axis 0 reverses the rows, 1 reverses each row, 2 both.
// Any other axis answers false and leaves the pixels alone.
bool mirror4InPlace(uint8_t* pixels, int step, int width, int height, int axis);

// 3 x 3 sharpening of four-byte pixels, all four bytes alike: (1/8) x [-1 -1 -1; -1 16 -1; -1 -1 -1],
// edge pixels replicated outside the region, results rounded and saturated. src and dst may be the
// same region.
bool sharpen4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height);

} // namespace imaging
