// Feeds any text to the /proc parsers: they must neither crash nor read past the text, and a
// figure they accept must be consistent.
#include "system/systemfigures.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype half = text.size() / 2;

    MemoryStatusRecord status;
    if (SystemFiguresText::parseMeminfo(text, quint64(1) << 47, quint64(size) << 20, status)) {
        if (status.memoryLoad > 100 || status.availablePhysical > status.totalPhysical
            || status.availablePageFile > status.totalPageFile)
            std::abort();
    }
    PerformanceRecord performance;
    if (SystemFiguresText::parsePerformance(text, 4096, performance)) {
        if (performance.kernelPaged > performance.kernelTotal || performance.commitPeak < performance.commitTotal)
            std::abort();
    }
    ProcessMemoryRecord process;
    if (SystemFiguresText::parseProcessStatus(text.left(half), text.mid(half), process)
        && process.peakWorkingSet < process.workingSet)
        std::abort();
    quint64 n = 0;
    // Any answer will do: only that they read within the text is checked.
    static_cast<void>(SystemFiguresText::parseLoadavgThreads(text, n));
    static_cast<void>(SystemFiguresText::parseFileNr(text, n));
    return 0;
}
