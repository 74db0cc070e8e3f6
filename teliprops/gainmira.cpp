// The host interface: two windows over the host's camera and controller, on the thread that
// runs Qt's events. A host without Qt gets an application object made on its first create call.

#include "gainmira.h"

#include "autogainexposure.h"
#include "cpropertiesdlg.h"
#include "widgetautogainexposure.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// Per process: a window pointer means nothing in another process.
bool ownApplication = false;
QPointer<CPropertiesDlg> propertiesWindow;
QPointer<widgetAutoGainExposure> gainExposureWindow;

bool widgetApplication()
{
  return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

const char *environmentText(const char *name)
{
  const char *value = std::getenv(name);
  return value ? value : "";
}

// Qt ends the whole process when no platform plug-in of its list starts, as with a DISPLAY that
// names an X server that is not running. So the platforms the environment names are tried with
// one more behind them that always starts: landing on that one means none of the others could.
const char fallbackPlatform[] = "minimal";

// Empty when the environment names neither a platform nor a display.
QByteArray platformsToTry()
{
  QByteArray named = qgetenv("QT_QPA_PLATFORM");
  if (named.isEmpty()) {
    QList<QByteArray> order;
    if (*environmentText("WAYLAND_DISPLAY"))
      order << "wayland";
    if (*environmentText("DISPLAY"))
      order << "xcb";
    named = order.join(';');
  }
  return named;
}

bool namesPlatform(const QByteArray &platforms, const char *name)
{
  for (const QByteArray &entry : platforms.split(';'))
    if (entry.split(':').constFirst().trimmed().toLower() == name)
      return true;
  return false;
}

void tellNoDisplay()
{
  std::fprintf(stderr,
               "Gainmira: no window can be shown: no window system answers (QT_QPA_PLATFORM=\"%s\", "
               "DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\")\n",
               environmentText("QT_QPA_PLATFORM"), environmentText("DISPLAY"), environmentText("WAYLAND_DISPLAY"));
}

// Windows and Qt's event code must outlive the host's dlclose of this library.
void pinLibrary()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&pinLibrary), &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NODELETE);
}

// At exit: the windows, then the application we made. Qt's own statics die in the reverse order
// of their making, so the clean-up is registered again after each window was first shown, to run
// before whatever that showing created.
void cleanUpAtExit()
{
  if (!QCoreApplication::instance())
    return; // a Qt host already ended its application, and its windows with it
  delete propertiesWindow.data();
  delete gainExposureWindow.data();
  if (ownApplication) {
    ownApplication = false;
    delete QCoreApplication::instance();
  }
}

void registerCleanUp()
{
  if (ownApplication)
    std::atexit(cleanUpAtExit);
}

// A Qt host's application serves as it is; one without widgets cannot show our windows. Where no
// window system answers, the host is told so by the create call's result and keeps running.
bool ensureApplication()
{
  if (QCoreApplication::instance())
    return widgetApplication();
  const QByteArray wanted = platformsToTry();
  if (wanted.isEmpty()) {
    tellNoDisplay();
    return false;
  }
  const bool guarded = !namesPlatform(wanted, fallbackPlatform);
  // Qt takes its arguments out of the vector and keeps the count by reference: all of it must
  // outlive the application, and is laid out afresh for every attempt.
  static int argc;
  static char name[] = "Gainmira";
  static char platformOption[] = "-platform";
  static QByteArray platforms;
  static char *argv[4];
  platforms = guarded ? wanted + ';' + fallbackPlatform : wanted;
  argv[0] = name;
  argv[1] = platformOption;
  argv[2] = platforms.data();
  argv[3] = nullptr;
  argc = 3;
  auto *application = new QApplication(argc, argv);
  if (guarded && QGuiApplication::platformName() == QLatin1String(fallbackPlatform)) {
    delete application;
    tellNoDisplay();
    return false;
  }
  ownApplication = true;
  pinLibrary();
  return true;
}

void processAll()
{
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool propertiesReady()
{
  return widgetApplication() && propertiesWindow;
}

bool gainExposureReady()
{
  return widgetApplication() && gainExposureWindow;
}

uint8_t openProperties(CameraRecord *camera, int running, bool withCallbacks, ParameterUpdateCallback update,
                       void *updateContext, ParameterFilterCallback filter, void *filterContext)
{
  if (!ensureApplication() || propertiesWindow)
    return 0;
  propertiesWindow = new CPropertiesDlg(0, 0);
  propertiesWindow->show();
  if (withCallbacks) {
    propertiesWindow->setUpdateCallback(update, updateContext);
    propertiesWindow->setFilterCallback(filter, filterContext);
  }
  if (camera) {
    propertiesWindow->connectCamera(camera, running);
    propertiesWindow->OnRefreshProp(running);
  }
  processAll();
  registerCleanUp();
  return 1;
}

} // namespace

uint8_t createProperties(void *, CameraRecord *camera, int running, int)
{
  return openProperties(camera, running, false, nullptr, nullptr, nullptr, nullptr);
}

uint8_t createPropertiesEx(void *, CameraRecord *camera, int running, int, ParameterUpdateCallback update,
                           void *updateContext, ParameterFilterCallback filter, void *filterContext)
{
  return openProperties(camera, running, true, update, updateContext, filter, filterContext);
}

void deleteProperties(void)
{
  if (!propertiesWindow)
    return;
  propertiesWindow->hide();
  delete propertiesWindow.data();
}

void connectModel(CameraRecord *camera, const void *, int running)
{
  if (!propertiesReady())
    return;
  propertiesWindow->connectCamera(camera, running);
  processAll();
}

void disconnectModel(const void *token)
{
  if (!propertiesReady())
    return;
  propertiesWindow->disconnectCamera(token);
  processAll();
}

void RefreshProperties(int running)
{
  if (!propertiesReady())
    return;
  propertiesWindow->OnRefreshProp(running);
  processAll();
}

void SetVisibility(int level)
{
  if (!propertiesReady())
    return;
  propertiesWindow->selectVisibility(level);
  processAll();
}

void RegisterOnParameterUpdate(ParameterUpdateCallback update, void *context)
{
  if (propertiesReady())
    propertiesWindow->setUpdateCallback(update, context);
}

void RegisterOnParameterFilter(ParameterFilterCallback filter, void *context)
{
  if (propertiesReady())
    propertiesWindow->setFilterCallback(filter, context);
}

uint8_t createAGE(void *, AutoGainExposure *controller)
{
  if (!controller || !ensureApplication() || gainExposureWindow)
    return 0;
  gainExposureWindow = new widgetAutoGainExposure(nullptr, controller);
  gainExposureWindow->show();
  processAll();
  registerCleanUp();
  return 1;
}

void deleteAGE(void)
{
  if (!gainExposureWindow)
    return;
  gainExposureWindow->hide();
  delete gainExposureWindow.data();
}

void RegisterCameraAEExposure(CameraAECallback callback, void *context)
{
  if (gainExposureReady())
    gainExposureWindow->setExposureCallback(callback, context);
}

void RegisterCameraCameraAEGain(CameraAECallback callback, void *context)
{
  if (gainExposureReady())
    gainExposureWindow->setGainCallback(callback, context);
}

void AGEadjustValues(void)
{
  if (gainExposureReady())
    gainExposureWindow->adjustValues();
}

void AGEresetValues(void)
{
  if (gainExposureReady())
    gainExposureWindow->resetValues();
}

void processEvents(void)
{
  if (widgetApplication())
    processAll();
}
