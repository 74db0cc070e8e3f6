#pragma once

#include <QByteArray>

// Replies are kept to 16 bytes, header first and 0xFF last.
constexpr int viscaMaxReply = 16;

// Takes the next whole reply from `header` out of the bytes read so far: bytes before a header are
// dropped, and a run of 16 bytes from a header without 0xFF is dropped up to the next header.
// Returns the reply's length, copied to out, or 0 when no whole reply is there yet (pending then
// holds at most the start of one, less than 16 bytes).
int viscaTakeReply(QByteArray &pending, unsigned char header, unsigned char (&out)[viscaMaxReply]);
