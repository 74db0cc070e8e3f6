#pragma once

#include <QtGlobal>

class SerialLink;

// Exchanges made of one command and its reply.
namespace CameraProtocol {

constexpr int handshakeCount = 8;
constexpr int beepCount = 32;
constexpr int replyCount = 16;

// "ISALIVE": true when the reply's value part begins with "ALIVE".
bool isAlive(SerialLink &link);

// A query such as "RZOOM_POS": true and `value` set when it was written and answered.
bool query(SerialLink &link, const char *keyword, qint32 &value);

} // namespace CameraProtocol
