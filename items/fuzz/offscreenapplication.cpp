// The application that the item fuzz targets reading into real items need before their first
// input: offscreen, made once and kept for the whole run.
#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}
