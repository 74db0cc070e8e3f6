#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The rows of a two-level picture as bits (bit c of a row: pixel c is set), 64 columns to a word,
// row after row.
struct MaskBits
{
    std::vector<quint64> words;
    size_t perRow = 0;

    MaskBits() = default;
    MaskBits(int rows, int cols)
        : words(size_t(std::max(rows, 0)) * size_t((std::max(cols, 0) + 63) / 64)),
          perRow(size_t((std::max(cols, 0) + 63) / 64))
    {
    }
    const quint64* row(int r) const { return words.data() + size_t(r) * perRow; }
    quint64* row(int r) { return words.data() + size_t(r) * perRow; }
};

// A row of a mask (non-zero: set) into its `count` words of bits.
inline void toBits(const uchar* row, int cols, quint64* bits, size_t count)
{
    std::fill(bits, bits + count, 0);
    int c = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; c + 16 <= cols; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
        const quint64 set = quint64(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) & 0xffff);
        bits[size_t(c >> 6)] |= set << (c & 63);
    }
#endif
    for (; c < cols; ++c)
        if (row[c])
            bits[size_t(c >> 6)] |= quint64(1) << (c & 63);
}

// Word w of a row of `count` words moved by d columns (|d| < 64): its bit j is the row's bit
// 64 w + j + d, 0 beyond the row.
inline quint64 shifted(const quint64* bits, size_t count, size_t w, int d)
{
    if (d == 0)
        return bits[w];
    if (d > 0) {
        const quint64 next = w + 1 < count ? bits[w + 1] : 0;
        return (bits[w] >> d) | (next << (64 - d));
    }
    const quint64 previous = w > 0 ? bits[w - 1] : 0;
    return (bits[w] << -d) | (previous >> (64 + d));
}
