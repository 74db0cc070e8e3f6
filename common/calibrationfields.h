#pragma once

#include "calibration.h"
#include "recordfield.h"

// The attributes of the "calib" element in the order they are written, the camera state's among
// them. toXml, fromXml and the round-trip test walk this list.
const QList<RecordField<Calibration>> &calibrationFields();
