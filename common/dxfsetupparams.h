#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

// How a DXF overlay is set up: the caller owns the record, the item reads it during the call.
struct DXFSetupParams {
    qint32 mode = 0;     // 0: calibrated size, capped by width and height; 1: fills width x height
    QString path;        // the DXF file
    double width = 0;    // target size in scene units (pixels)
    double height = 0;
    QColor layerColor;   // colour given to the drawing's layers
    double calibUnit = 0;   // calibration factor, units per pixel
    double calibRadius = 0; // not read by the overlay
    double calibPixels = 0; // pixels per millimetre

    // The record behind the overlay's untyped creation argument, or null. It carries no size.
    static const DXFSetupParams* from(const void* params)
    {
        return static_cast<const DXFSetupParams*>(params);
    }
};
