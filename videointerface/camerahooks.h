#pragma once

class QString;
class QWidget;

// The operator questions of a camera plug-in that a host can answer itself (an unattended start,
// a test). The plug-in exports a setter for each under the name beside it; a host finds it by that
// name, and handing it null restores the plug-in's own box.
namespace CameraHooks {

// A warning or message box.
using AskOperator = void (*)(QWidget *owner, const QString &title, const QString &text);
// The model question: true when the operator chose Apply.
using AskApply = bool (*)(QWidget *owner, const QString &title, const QString &text);
// The block camera's serial port: true when a listed port was confirmed, whose device name or
// path and number are then set.
using AskPort = bool (*)(QWidget *owner, QString &name, int &number);

using SetAskOperator = void (*)(AskOperator);
using SetAskApply = void (*)(AskApply);
using SetAskPort = void (*)(AskPort);

inline constexpr char setAskOperatorName[] = "camvex_setAskOperator";
inline constexpr char setAskApplyName[] = "camvex_setAskApply";
inline constexpr char setAskPortName[] = "camvex_setAskPort";

} // namespace CameraHooks
