// Reads arbitrary bytes as a compound file: every stream of a file that opens is read whole and
// in part. Seed it with real compound files (any .xls or .doc of the old binary kind).
#include "storage/compoundfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto cf = CompoundFile::openMemory(std::vector<uint8_t>(data, data + size));
    if (!cf)
        return 0;
    for (const std::u16string &name : cf->streamNames()) {
        std::vector<uint8_t> whole;
        if (cf->readStream(name, whole) && whole.size() != cf->streamSize(name))
            __builtin_trap();
        uint8_t head[100];
        cf->readStream(name, head, sizeof head);
    }
    return 0;
}
