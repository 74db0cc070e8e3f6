#pragma once

#include "camerainfos.h"
#include "visca/visca.h"

#include <QString>

#include <functional>

// What both dialog libraries share: the settings read and sent as a whole, and the gamma offset,
// which has no library call of its own.
namespace blockcam {

using Ask = std::function<void(const QString &title, const QString &text)>;

[[nodiscard]] bool readSettings(cameraInfos &record, _VISCA_interface *iface, _VISCA_camera *camera, const Ask &ask);
bool applySettings(cameraInfos &record, _VISCA_interface *iface, _VISCA_camera *camera, bool stopAtFirstFailure);
bool sendGammaOffset(_VISCA_interface *iface, _VISCA_camera *camera, int offset);

} // namespace blockcam
