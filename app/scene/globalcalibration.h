#pragma once

#include <QString>

class Calibration;

// The program's single calibration; null until the main window creates it.
extern Calibration *globalCalibration;

// Creates the single calibration (once) with the system user as its operator.
Calibration *createGlobalCalibration();
void deleteGlobalCalibration();
