/*
 * Carries camera property settings between the capture device and the camera record, in both
 * directions. Tables map each property number to the record slots for its value and flags, and
 * both functions walk them, asking the device about a property first and skipping those it lacks.
 * Flip settings follow separately at the end, since they are bit fields rather than values. Saving
 * and restoring rely on the same slot numbers, so these must change together.
 */
#include "camerapropertytable.h"

#include "camerainfos.h"
#include "grabdex.h"

namespace CameraPropertyTable {

namespace {

// One property and its place in the record: {6, 23, 27} keeps the value of property 6 in slot 23
// and its flags in slot 27.
struct Row
{
    int entry;
    int valueSlot;
    int flagsSlot;  // -1: not stored
};

// Proc-amp rows in reading order; gain and backlight are written before colour enable and white
// balance, so writing has its own order.
constexpr Row kProcAmpRead[] = {{0, 0, 11}, {1, 1, 12}, {2, 2, 13}, {3, 3, 14}, {4, 4, 15},
                                {5, 5, 16}, {6, 6, 17}, {7, 7, 18}, {8, 8, 19}, {9, 9, 20}};
constexpr Row kProcAmpWrite[] = {{0, 0, 11}, {1, 1, 12}, {2, 2, 13}, {3, 3, 14}, {4, 4, 15},
                                 {5, 5, 16}, {9, 9, 20}, {8, 8, 19}, {6, 6, 17}, {7, 7, 18}};
// Exposure, focus, iris, zoom; zoom is always manual and keeps no flags.
constexpr Row kCamera[] = {{4, 21, 25}, {6, 23, 27}, {5, 22, 26}, {3, 24, -1}};

bool supported(bool found, const _PROCAMPFEATURES_ &entry) { return found && entry.property != -1; }

// The -1 lets supported tell an entry the engine filled in from one it left untouched.
_PROCAMPFEATURES_ preset() { return _PROCAMPFEATURES_{-1, 0, 0, 0, 0, 0, 0, 0}; }

} // namespace

void settingsFromCamera(Grabdex &engine, cameraInfos &record)
{
    engine.UpdateInitProcs();
    if (engine.IsProcAmpAvailable()) {
        record.count = kValueCount;
        for (const Row &row : kProcAmpRead) {
            _PROCAMPFEATURES_ entry = preset();
            // The slots of a missing property keep what they held before.
            if (!supported(engine.has_ProcAmp(unsigned(row.entry), &entry), entry))
                continue;
            // A white balance without a range has no value to keep, only its mode.
            const bool noRange = row.valueSlot == kWhiteBalanceSlot && !(entry.minimum < entry.maximum);
            // With minimum and maximum both 0, for example, -1 is stored; settingsToCamera
            // recognises it and then sends the flags alone.
            record.values[row.valueSlot] = noRange ? -1 : entry.value;
            record.values[row.flagsSlot] = entry.flags;
        }
    }
    if (engine.IsProcCameraAvailable()) {
        record.count = kValueCount;
        for (const Row &row : kCamera) {
            _PROCAMPFEATURES_ entry = preset();
            if (!supported(engine.has_ProcCamera(unsigned(row.entry), &entry), entry))
                continue;
            record.values[row.valueSlot] = entry.value;
            if (row.flagsSlot >= 0)
                record.values[row.flagsSlot] = entry.flags;
        }
    }
    if (engine.IsProcVideoAvailable()) {
        // Cleared first, so that a failed query or a missing capability does not leave the bits of
        // an earlier device in the record.
        for (int slot = 28; slot <= 31; ++slot)
            record.values[slot] = 0;
        _VIDEOFEATURES_ video{};
        if (engine.GetProcVideoInfos(&video) < 0)
            return;
        if (video.capabilityBits[0]) {
            record.values[28] = video.capabilityBits[0];
            record.values[29] = video.modeBits[0];
        }
        if (video.capabilityBits[1]) {
            record.values[30] = video.capabilityBits[1];
            record.values[31] = video.modeBits[1];
        }
    }
}

void settingsToCamera(Grabdex &engine, const cameraInfos &record, bool isIDS)
{
    const auto &v = record.values;
    if (engine.IsProcAmpAvailable()) {
        for (const Row &row : kProcAmpWrite) {
            _PROCAMPFEATURES_ entry = preset();
            if (!supported(engine.has_ProcAmp(unsigned(row.entry), &entry), entry))
                continue;
            // Colour enable is switched to 0 for an IDS camera whatever the record holds, but
            // keeps its recorded flags.
            if (row.entry == 6)
                engine.Set_ProcAmp_ColorEnable(isIDS ? 0 : v[row.valueSlot], v[row.flagsSlot]);
            else if (row.entry == 7 && v[row.valueSlot] == -1)
                engine.Set_ProcAmp_WhiteBalanceFlag(v[row.flagsSlot]);
            else
                engine.Set_ProcAmpValue(row.entry, v[row.valueSlot], v[row.flagsSlot]);
        }
    }
    if (engine.IsProcCameraAvailable()) {
        for (const Row &row : kCamera) {
            _PROCAMPFEATURES_ entry = preset();
            if (!supported(engine.has_ProcCamera(unsigned(row.entry), &entry), entry))
                continue;
            // Zoom has no flags slot; -1 must not be used as an index, so the manual flag is
            // passed instead.
            engine.Set_ProcCameraValue(row.entry, v[row.valueSlot], row.flagsSlot >= 0 ? v[row.flagsSlot] : PropertyFlagsManual);
        }
    }
    if (engine.IsProcVideoAvailable()) {
        _VIDEOFEATURES_ video{};
        if (engine.GetProcVideoInfos(&video) < 0)
            return;
        // Capabilities come from the device, never from the record.
        if (video.capabilityBits[0])
            engine.Set_VideoControlFlipHorizontal(v[29]);
        // Index 0 is the horizontal flip with its mode in slot 29, index 1 the vertical one in
        // slot 31; slots 28 and 30 hold capabilities and are not sent.
        if (video.capabilityBits[1])
            engine.Set_VideoControlFlipVertical(v[31]);
    }
}

} // namespace CameraPropertyTable
