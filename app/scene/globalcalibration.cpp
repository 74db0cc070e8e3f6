/*
 * Keeps the one calibration behind a plain global pointer, with no lock: creating it again returns
 * the existing object, deleting it resets the pointer, and a camera report that finds none is
 * dropped.
 */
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

void takeCameraState(const cameraInfos &infos)
{
    if (!globalCalibration)
        return;
    cameraInfos &state = globalCalibration->cameraState;
    const double zoom = state.zoom;
    const double focus = state.focus;
    // This overwrites the whole struct, hence the two copies taken before it.
    state = infos;
    state.zoom = zoom;
    state.focus = focus;
}
