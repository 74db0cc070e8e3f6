#pragma once

#include <QByteArray>

// The request an HTTP client of the ASF network server sends: its header block, ended by an empty
// line, of at most 8 KiB. Only the method counts; the path is never used.
namespace ServerRequest {

constexpr qsizetype limit = 8 * 1024;

enum class Verdict { Incomplete, TooLong, NotGet, Get };

// What the bytes received so far amount to. The server reads at most limit + 1 of them: a header
// block that has not ended by then is too long.
inline Verdict judge(const QByteArray &received)
{
    if (!received.contains("\r\n\r\n"))
        return received.size() > limit ? Verdict::TooLong : Verdict::Incomplete;
    return received.startsWith("GET ") ? Verdict::Get : Verdict::NotGet;
}

} // namespace ServerRequest
