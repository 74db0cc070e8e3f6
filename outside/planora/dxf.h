#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

class drawingField_impl;

namespace dxf {

// Reads an ASCII DXF file (a regular file of at most 256 MiB) into `field`, replacing what it
// held. On failure the field is left empty and its errorString() says why.
[[nodiscard]] bool open(const QString &path, drawingField_impl *field);
// The same from the file's bytes.
[[nodiscard]] bool read(const QByteArray &bytes, drawingField_impl *field);

// Colour of an AutoCAD colour index (1-255; others give black or white as 7 does).
QColor aciColor(int index);
// The index whose colour is nearest to `color` (1-255, 7 for white).
int nearestAci(const QColor &color);

} // namespace dxf
