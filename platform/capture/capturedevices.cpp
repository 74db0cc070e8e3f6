/*
 * Builds the list of cameras a user can pick from, with OPTRIX_CAPTURE choosing V4L2 nodes,
 * simulated cameras or both. Each entry pairs a name with a function that opens the device later,
 * so listing constructs no simulated camera.
 */
#include "capturedevice.h"

#include "simulatedcamera.h"
#include "v4l2device.h"

#include <cstdlib>
#include <map>

void makeCaptureNamesUnique(std::vector<CaptureDeviceEntry> &entries)
{
    std::map<std::string, int> seen;
    for (CaptureDeviceEntry &e : entries) {
        // Counts by the incoming name, before any suffix: three entries called "Cam" become "Cam",
        // "Cam #2" and "Cam #3", so the first keeps its plain name.
        const int n = ++seen[e.name];
        if (n > 1)
            e.name += " #" + std::to_string(n);
    }
}

std::vector<CaptureDeviceEntry> listCaptureDevices()
{
    const char *env = std::getenv("OPTRIX_CAPTURE");
    // An empty variable counts as unset.
    const std::string which = env && *env ? env : "v4l2";
    std::vector<CaptureDeviceEntry> entries;
    if (which == "v4l2" || which == "all") {
        for (const auto &[path, card] : V4l2Device::listNodes()) {
            const std::string node = path;
            entries.push_back({card, [node]() -> std::unique_ptr<CaptureDevice> { return V4l2Device::open(node); }});
        }
    }
    if (which == "simulated" || which == "all") {
        for (const SimulatedCameraSetup &cameraSetup : SimulatedCamera::cameras())
            entries.push_back({cameraSetup.name, [cameraSetup]() -> std::unique_ptr<CaptureDevice> {
                                   if (cameraSetup.failOpen)
                                       return nullptr;
                                   return std::make_unique<SimulatedCamera>(cameraSetup);
                               }});
    }
    makeCaptureNamesUnique(entries);
    return entries;
}
