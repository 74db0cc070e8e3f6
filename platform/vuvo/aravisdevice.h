#pragma once

#include "vuvodevice.h"

#include <memory>
#include <string>

// Cameras reached through Aravis (GigE Vision, USB3 Vision and Aravis's own fake camera).
namespace aravisbackend {

// Opens the device of an id after "arv:": a numeric address opens that GigE Vision device
// directly (unicast, no discovery); any other id is looked for among Aravis's fake devices, the
// USB3 Vision devices and the GigE Vision devices the last listing found. Opening never runs a
// discovery. Null and *result set when nothing opens.
std::shared_ptr<VuvoDevice> open(const std::string &id, int32_t *result);

// Runs Aravis's discovery on every interface (GigE Vision broadcasts on each network interface)
// and returns the ids found, "arv:" + Aravis id, one a line.
std::string listDevices();

// "Aravis 0.8.26".
std::string version();

} // namespace aravisbackend
