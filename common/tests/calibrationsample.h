#pragma once

#include "calibration.h"

// A calibration unlike the defaults in every member, each set by hand (not through the field
// table) so that a member the table forgets shows. The port is set although files do not store
// it; the record size is left as it was.
inline void fillEveryMember(Calibration &c)
{
    c.operatorName = QString::fromUtf8("Zoë Øberg");
    c.operationDate = "2021-03-04-05-06-07";
    c.operationName = "Objective <10x> & \"oil\"";
    c.operationMode = "Manual";
    c.cameraState.moduleName = "CamModule";
    c.cameraState.cameraModel = "Model 33";
    c.cameraState.cameraSerial = "SN-0042";
    c.operatedLensModel = "Plan 10";
    c.operatedLensFocal = "16mm";
    c.referenceDistancePos = 12.5;
    c.precisionNumber = 4;
    c.cameraState.zoom = 1234.5;
    c.cameraState.focus = 1.0 / 3.0;
    c.circleRadiusAbs = 100;
    c.circleRadiusInPixels = 1523.75;
    c.circleRadiusInMM = 0.1;
    c.factorToMM = 0.001;
    c.pixelsPerMM = 15237.5;
    c.calibrationUnitBase = 0.1 / 1523.75;
    c.pixelsPerCalibrationUnit = 100 / 1523.75;
    c.calibrationUnitName = "Micron";
    c.calibrationType = 0;
    c.cameraState.imageWidth = 2592;
    c.cameraState.imageHeight = 1944;
    c.deskDpiCommon = 96.5;
    c.deskPhysicalDpiX = 96;
    c.deskPhysicalDpiY = 97;
    c.deskLogicalDpiX = 96;
    c.deskLogicalDpiY = 120;
    c.deskWidth = 3840;
    c.deskWidthMM = 1016;
    c.deskHeight = 1080;
    c.deskHeightMM = 286;
    c.cameraState.reserved = 7;
    c.cameraState.count = 5;
    c.cameraState.comPort = 3;
    for (int i = 0; i < 48; ++i)
        c.cameraState.values[i] = i * 37 - 500;
}
