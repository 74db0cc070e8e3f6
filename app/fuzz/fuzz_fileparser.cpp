// Reads arbitrary bytes as a measurement document into a scene: the check either refuses them
// and leaves the scene alone, or the items are created and read; nothing may crash or leak.
#include "scene/fileparser.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QApplication>
#include <QBuffer>
#include <QHashSeed>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

namespace {
QApplication* app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QHashSeed::setDeterministicGlobalSeed();
    // Small enough that a picture of many megapixels is refused rather than decoded each run.
    QImageReader::setAllocationLimit(64);
    app = new QApplication(*argc, *argv);
    setAskOperatorHandler([](const OperatorQuestion&) { return QMessageBox::Ok; });
    createGlobalCalibration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    MesureScene scene;
    MesureScene::setMainScene(&scene);
    FileParser parser;
    parser.importMode = size % 2 == 1;
    if (parser.parseDocument(&device, &scene)) {
        // What was read writes back.
        QDomDocument doc;
        parser.buildDocument(doc, &scene);
    }
    MesureScene::setMainScene(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
