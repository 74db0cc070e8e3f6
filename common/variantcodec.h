#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// Text form of values in the program's XML files (documents, calibrations, camera files, user
// settings). The one copy lives in the common library; every reader and writer links it.

// Numbers, alone and inside points, rectangles, sizes, lines and transforms, are written in the
// shortest text that reads back as the same double: geometry and values survive a save and an
// open unchanged, and every reader of these files has always read any number text.
QString exactNumberText(double value);

// What QString::toDouble gives for `text` (0 when it is no number), read directly when the text is
// a plain decimal literal such as the program writes: both round correctly, and the locale-aware
// parse costs most of a large read. Anything else (spaces, "nan", out of range, subnormal, a
// signed zero) takes Qt's path and gets Qt's answer.
double numberFromText(QStringView text);

// Byte arrays are written as hex pairs, images and pixmaps as base64 PNG, and read back so; the XPM
// text of older files still reads as a pixmap.
QString variantToString(const QVariant &value);

// Reads text as a value of the given type. A null text (an absent attribute) gives an invalid
// variant with *ok true. Unreadable rectangles and points also give an invalid variant with *ok
// true; the caller checks the variant. ok must not be null.
QVariant stringToVariant(const QString &text, QMetaType::Type type, bool *ok);
QVariant stringToVariant(const QString &text, QMetaType type, bool *ok);
