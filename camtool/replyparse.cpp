/*
 * Parses camera replies in place: valuePos finds where the value starts, and number and beginsWith
 * read from there. For "ZOOM 12", valuePos gives 5 and number gives 12.
 */
#include "replyparse.h"

#include <cstring>
#include <limits>

namespace ReplyParse {

std::size_t valuePos(const char *buffer, std::size_t size)
{
    for (std::size_t i = 0; i < size && buffer[i] != '\0'; ++i) {
        if (buffer[i] == ' ')
            return i + 1;
    }
    return 0;
}

std::int32_t number(const char *buffer, std::size_t size, std::size_t pos)
{
    std::size_t i = pos;
    // Positions past the end read as NUL, which stops the loops below without bounds tests of
    // their own.
    auto at = [&](std::size_t k) { return k < size ? buffer[k] : '\0'; };
    // isspace in the C locale
    while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r'))
        ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t value = 0;
    while (at(i) >= '0' && at(i) <= '9') {
        // Growth stops once value exceeds limit, which keeps it well inside 64 bits yet out of
        // range for the clamp: "99999999999" stops at 9999999999 and gives 2147483647.
        if (value <= limit)
            value = value * 10 + (at(i) - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

bool beginsWith(const char *buffer, std::size_t size, std::size_t pos, const char *expected)
{
    const std::size_t n = std::strlen(expected);
    // pos is tested first because size - pos is unsigned and would wrap to a huge number.
    if (pos > size || size - pos < n)
        return false;
    return std::strncmp(buffer + pos, expected, n) == 0;
}

} // namespace ReplyParse
