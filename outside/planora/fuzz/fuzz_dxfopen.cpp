// Reads any bytes as a DXF drawing and, when they read, paints the drawing: neither may crash,
// hang or allocate without bound. Run with -rss_limit_mb=2048.
#include "planora/drawingfield.h"
#include "planora/drawingimage.h"
#include "planora/dxf.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>

// Font look-ups for the drawing's texts keep a one-time cache that is never freed: not ours, and
// without this the leak check stops the run at the first text. Built in, so no run can forget it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_dxfopen";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    drawingField_impl field;
    if (!dxf::read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &field))
        return 0;
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    drawingImage surface(160, 120, 0, 0, 0.001, QImage::Format_ARGB32);
    double ox = 0, oy = 0, sw = 0, sh = 0;
    const double scale = field.computeScale(ox, oy, sw, sh, 160, 120, 10.0);
    surface.setScale(scale, int(ox), int(oy));
    QPainter painter(&image);
    surface.setPainter(&painter);
    field.drawAllCell(&surface);
    surface.resetPainter();
    return 0;
}
