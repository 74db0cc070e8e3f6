// Reads any bytes as a DXF drawing and, when they read, paints the drawing: neither may crash,
// hang or allocate without bound. Run with -rss_limit_mb=2048.
#include "planora/drawingfield.h"
#include "planora/dxf.h"
#include "planora/tests/fieldpicture.h"

#include <QGuiApplication>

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
    drawField(field, 160, 120);
    return 0;
}
