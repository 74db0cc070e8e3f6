#pragma once

#include <cstddef>
#include <cstdint>

// Reading a camera reply out of the link's reply buffer. The reply is the NUL-terminated text at
// the start of the buffer; its value part follows the first blank, or is the whole text when
// there is none. Every function stays inside the `size` bytes it is given, whether or not a NUL
// ends the text there.
namespace ReplyParse {

// Index just after the first blank of the reply text, 0 when the text holds no blank.
std::size_t valuePos(const char *buffer, std::size_t size);

// The number at `pos` read like atoi (leading white space, optional sign, leading decimal digits,
// 0 when there are none), clamped to the 32-bit range instead of overflowing.
std::int32_t number(const char *buffer, std::size_t size, std::size_t pos);

// True when the text at `pos` begins with `expected` (compared like strncmp over its length).
bool beginsWith(const char *buffer, std::size_t size, std::size_t pos, const char *expected);

} // namespace ReplyParse
