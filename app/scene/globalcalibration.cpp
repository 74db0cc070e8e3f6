#include "globalcalibration.h"

#include "calibration.h"
#include "userfolders.h"

Calibration *globalCalibration = nullptr;

Calibration *createGlobalCalibration()
{
    if (!globalCalibration) {
        globalCalibration = new Calibration;
        globalCalibration->operatorName = UserFolders::userName();
    }
    return globalCalibration;
}

void deleteGlobalCalibration()
{
    delete globalCalibration;
    globalCalibration = nullptr;
}
