/*
 * Sends one command, reads its reply into the link's buffer and parses it there, so the result has
 * to be taken before the next read clears that buffer.
 */
#include "cameraprotocol.h"

#include "replyparse.h"
#include "seriallink.h"

#include <QString>

namespace CameraProtocol {

bool isAlive(SerialLink &link)
{
    int pos = 0;
    if (link.sendCommand(QStringLiteral("ISALIVE")) != SerialLink::Ok
        || link.readReply(handshakeCount, pos) != SerialLink::Ok)
        return false;
    return ReplyParse::beginsWith(link.buffer(), SerialLink::BufferSize, std::size_t(pos), "ALIVE");
}

bool query(SerialLink &link, const char *keyword, qint32 &value)
{
    int pos = 0;
    if (link.sendCommand(QString::fromLatin1(keyword)) != SerialLink::Ok
        || link.readReply(replyCount, pos) != SerialLink::Ok)
        return false;
    // A reply without a number still counts as answered: "OK" gives 0 and true.
    value = ReplyParse::number(link.buffer(), SerialLink::BufferSize, std::size_t(pos));
    return true;
}

} // namespace CameraProtocol
