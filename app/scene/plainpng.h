#pragma once

#include <QByteArray>
#include <QImage>

#include <cstddef>

// A fast reader for the one PNG form our documents store their underlay in: 8-bit RGB, not
// interlaced, a pHYs chunk in pixels per metre, text chunks before the image data, and no other
// ancillary chunk. It inflates the image data straight into the picture's own lines and undoes
// the row filters there, where the general reader goes through per-row callbacks and conversions.
//
// It returns false, leaving the decoding to the general reader, for anything outside that form
// and for anything it cannot read whole: a bad checksum, a damaged or short stream, data after
// the end, an unknown row filter. It never reports a picture the general reader would refuse
// or read differently; the pixels, format, resolution and text it gives are the same (a text
// chunk the general reader might read otherwise or leave out, it leaves to it). The bytes read
// are not changed.
[[nodiscard]] bool readPlainPng(const char* data, std::size_t size, QImage* image);

// Writes a picture of 32-bit RGB pixels without alpha in the form readPlainPng takes: 8-bit RGB
// lines, each with the row filter that leaves the smallest sum of its bytes as signed values (as
// the general writer chooses), the stream deflated by libdeflate, and the picture's resolution. A
// picture that has a colour space keeps it as an ICC profile (which the general reader then
// reads); its text keys go in text chunks as the general writer stores them, each key cut to the
// 79 characters the format holds, and read back with the same values. False, writing nothing,
// for any other picture, one with no resolution or a key the format cannot hold as it stands,
// or when memory runs out: the general writer has it.
[[nodiscard]] bool writePlainPng(const QImage& image, QByteArray* png);
