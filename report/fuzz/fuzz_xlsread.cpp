// Reads arbitrary bytes as a workbook stream; writes back what was read when it is small.
#include "xlsbook/xlsdocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XlsBook::XlsDocument doc;
    if (!doc.loadStream(XlsBook::Bytes(data, data + size)))
        return 0;
    std::int64_t cells = 0;
    for (std::int32_t i = 0; i < doc.sheetCount(); ++i) {
        XlsBook::XlsSheet* sheet = doc.sheet(i);
        cells += std::int64_t(sheet->totalRows()) * sheet->totalColumns();
        for (std::int32_t r = 0; r < sheet->totalRows() && r < 64; ++r)
            for (std::int32_t c = 0; c < sheet->totalColumns(); ++c) {
                const XlsBook::XlsCell* cell = sheet->cellAt(r, c);
                (void)cell->getDouble();
                (void)cell->getString();
                (void)cell->getWideString();
            }
    }
    if (cells < 10000) {
        const XlsBook::Bytes again = doc.buildStream();
        XlsBook::XlsDocument back;
        // Any answer will do: only that it reads within the stream is checked.
        static_cast<void>(back.loadStream(again));
    }
    return 0;
}
