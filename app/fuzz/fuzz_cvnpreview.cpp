// Previews arbitrary bytes as a measurement document in the document selector: shown or passed
// over, nothing may crash or leak.
#include "fuzzhome.h"

#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "shell/cvndialog.h"

#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzHome::start(argc, argv);
    // Small enough that a picture of many megapixels is refused rather than decoded each run.
    QImageReader::setAllocationLimit(64);
    createGlobalCalibration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzHome::path(QStringLiteral("fuzz.cvn"));
    if (!FuzzHome::write(path, FuzzHome::bytes(data, size)))
        return 0;
    MesureScene scene;
    MesureScene::setMainScene(&scene);
    {
        QString noFolder;
        CVNdialog dialog(nullptr, noFolder, QRectF(0, 0, 640, 480), int(size % 2));
        dialog.previewDocument(path);
    }
    MesureScene::setMainScene(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
