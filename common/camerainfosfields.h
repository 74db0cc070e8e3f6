#pragma once

#include "camerainfos.h"
#include "recordfield.h"

// The stored fields of the camera state, in the order the calibration element writes them
// (between the calibration's own fields). comPort and size are never stored; "lockState" is
// always written as 0 and read into reserved; "intReserved" is written as 0 and never read.
const QList<RecordField<cameraInfos>> &cameraInfosFields();
