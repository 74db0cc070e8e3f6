#pragma once

#include <QString>

class Calibration;
struct cameraInfos;

// The program's single calibration; null until the main window creates it.
extern Calibration *globalCalibration;

// Creates the single calibration (once) with the system user as its operator.
Calibration *createGlobalCalibration();
void deleteGlobalCalibration();

// Takes the camera's report into the single calibration (when there is one), keeping the
// calibration's own zoom and focus: those belong to the calibration, not to the report.
void takeCameraState(const cameraInfos &infos);
