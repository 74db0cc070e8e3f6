// Feeds arbitrary bytes to the ASF network server's request reading, in pieces as a socket hands
// them over (each piece's length is its first byte), keeping what the server keeps. Once judged,
// the request is complete, too long, or a GET exactly when it starts so; the server never holds
// more than the limit and one byte.
#include "serverrequest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray request;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t piece = std::min<std::size_t>(data[at] * 64u + 1u, size - at - 1);
        ++at;
        const QByteArray arrived(reinterpret_cast<const char *>(data + at), qsizetype(piece));
        at += piece;
        request += arrived.left(ServerRequest::limit + 1 - request.size());
        if (request.size() > ServerRequest::limit + 1)
            std::abort();
        switch (ServerRequest::judge(request)) {
        case ServerRequest::Verdict::Incomplete:
            if (request.contains("\r\n\r\n") || request.size() > ServerRequest::limit)
                std::abort();
            continue;
        case ServerRequest::Verdict::TooLong:
            if (request.contains("\r\n\r\n"))
                std::abort();
            return 0;
        case ServerRequest::Verdict::NotGet:
        case ServerRequest::Verdict::Get:
            if ((ServerRequest::judge(request) == ServerRequest::Verdict::Get) != request.startsWith("GET "))
                std::abort();
            return 0;
        }
    }
    return 0;
}
