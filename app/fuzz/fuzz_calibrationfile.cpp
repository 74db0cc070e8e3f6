// Reads arbitrary bytes as a calibration file: refused with the calibration left alone, or read;
// what was read writes back and reads again to the same calibration.
#include "fuzzhome.h"

#include "calibration.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzHome::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString path = FuzzHome::path(QStringLiteral("fuzz.cal"));
    if (!FuzzHome::write(path, FuzzHome::bytes(data, size)))
        return 0;
    Calibration calibration;
    const Calibration before = calibration;
    if (!calibration.readFile(path)) {
        if (!(calibration == before))
            std::abort();
        return 0;
    }
    QString again = FuzzHome::path(QStringLiteral("again.cal"));
    if (!calibration.writeFile(again))
        std::abort();
    // The camera's lock state is not kept: it is written as 0 and read into the reserved field,
    // so a file that held another lock state reads back with reserved 0.
    Calibration expected = calibration;
    expected.cameraState.reserved = 0;
    Calibration reread;
    if (!reread.readFile(again) || !(reread == expected))
        std::abort();
    return 0;
}
