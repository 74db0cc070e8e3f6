#pragma once

#include <QString>

#include <algorithm>
#include <cstddef>

// The fixed-size UTF-16 text fields of the capture parameters: the text cut to the field, with a
// terminating zero where there is room.
inline void setText(unsigned short *field, size_t capacity, const QString &text)
{
    const size_t n = std::min(size_t(text.size()), capacity);
    std::copy_n(reinterpret_cast<const unsigned short *>(text.utf16()), n, field);
    if (n < capacity)
        field[n] = 0;
}
