#pragma once

#include <QString>
#include <QtGlobal>

#include <type_traits>

// Camera state at the time of a calibration. It is embedded in Calibration and read and written
// field by field by the main program, the report library and the camera plug-in, so the field
// order and widths are fixed: add nothing, reorder nothing.
struct cameraInfos
{
    qint32 values[48] = {};   // camera settings values
    qint32 count = 0;         // how many of values are meaningful
    QString moduleName;       // camera plug-in
    QString cameraModel;
    QString cameraSerial;
    double zoom = 0.0;
    double focus = 0.0;
    qint32 imageWidth = 0;
    qint32 imageHeight = 0;
    qint32 comPort = 0;       // serial port number of the camera link
    qint32 reserved = 0;
    qint32 size = 0;          // the record's size as the filler states it

    bool operator==(const cameraInfos &) const = default;
};

static_assert(std::is_standard_layout_v<cameraInfos>, "cameraInfos is shared field by field");
static_assert(sizeof(qint32) == 4 && sizeof(double) == 8);
