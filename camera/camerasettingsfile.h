#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct cameraInfos;
class Grabdex;
class QDomElement;

// Camera settings files (".cam"): the open device's picture controls as attributes of one XML
// element, in the device's own units. Written in ISO-8859-1; characters beyond it become
// character references.
namespace CameraSettingsFile {

// The document for the open device, its model and serial taken from the record. Block-camera
// values are written only when the record holds them (27 values).
QByteArray write(Grabdex &engine, const cameraInfos &record, int zoomSpeed);

enum class ReadResult { Applied, NotApplied, Unreadable, NotACameraFile };

// Reads a whole file; when it is a camera file and acceptModel agrees to the model it was
// written for, sets what it holds on the device. Only attributes present as integers act: a
// control whose value (or flags) is missing keeps its state. Block-camera values go to the
// record, the zoom speed to zoomSpeed, each when present.
ReadResult read(const QString &path, Grabdex &engine, cameraInfos &record, bool isIDS, int *zoomSpeed,
                const std::function<bool(const QString &model)> &acceptModel);

// A model name made into a file name: no folder parts, nothing a file system refuses.
QString plainFileName(const QString &model);

} // namespace CameraSettingsFile
