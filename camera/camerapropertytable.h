#pragma once

struct cameraInfos;
class Grabdex;

// Where each picture control of a capture device lives in the camera record's settings values,
// and the copies between the device and the record. Values are the device's own units, so a
// record is only meaningful on the kind of device that filled it.
namespace CameraPropertyTable {

constexpr int kValueCount = 32;
constexpr int kWhiteBalanceSlot = 7;

// Device to record. A property the device lacks keeps what its slots held.
void settingsFromCamera(Grabdex &engine, cameraInfos &record);
// Record to device. isIDS forces colour enable off: those cameras turn it on by themselves.
void settingsToCamera(Grabdex &engine, const cameraInfos &record, bool isIDS);

} // namespace CameraPropertyTable
