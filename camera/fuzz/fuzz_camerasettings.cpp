// Reads arbitrary bytes as a camera settings file and applies it to a simulated camera: refused,
// or its integers set on the device; nothing may crash.
#include "camerainfos.h"
#include "camerasettingsfile.h"
#include "grabdex.h"
#include "capture/simulatedcamera.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>

namespace {
// Both are made once at start-up and shared by all inputs, so control values set by one input are
// still on the simulated device for the next.
Grabdex *engine = nullptr;
QTemporaryDir *folder = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The environment variable and the camera list below are set before the engine is created, so
    // that it finds the simulated device.
    qputenv("OPTRIX_CAPTURE", "simulated");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    new QCoreApplication(*argc, *argv);
    folder = new QTemporaryDir;
    SimulatedCameraSetup setup;
    setup.name = "Props";
    setup.controls.push_back({V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance", 2800, 6500, 10, 4600, 4600});
    setup.controls.push_back({V4L2_CID_AUTO_WHITE_BALANCE, "Auto White Balance", 0, 1, 1, 0, 0});
    SimulatedCamera::setCameras({setup});
    engine = new Grabdex;
    int format = 0;
    const QString name = QStringLiteral("Props");
    // Without an open device read() would have no controls to set, so a failed opening ends the
    // process here.
    if (!engine->OnInitGrabdex(nullptr, nullptr, nullptr)
        || engine->setDevice(reinterpret_cast<const unsigned short *>(name.utf16()), &format, false) < 0)
        qFatal("the simulated camera did not open");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = folder->filePath(QStringLiteral("fuzz.cam"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    // The record and zoom speed start from zero for each input, unlike the engine.
    cameraInfos record{};
    int zoomSpeed = 0;
    // The parity of the input size chooses isIDS, so both colour enable paths are reached, and the
    // callback accepts any model to let inputs get as far as the setters.
    CameraSettingsFile::read(path, *engine, record, size % 2 == 1, &zoomSpeed, [](const QString &) { return true; });
    return 0;
}
