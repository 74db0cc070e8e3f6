// Reads arbitrary bytes as the editor's CSV text with ";" and ",": what it reads, written back,
// reads as the same rows (each text with the apostrophes that keep formulas out), and nothing is
// left unfinished.
#include "csvfield.h"
#include "shell/csvtext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QChar delimiter : {QLatin1Char(';'), QLatin1Char(',')}) {
        const QList<QStringList> rows = CsvText::parse(text, delimiter);
        QString written;
        QList<QStringList> expected;
        for (const QStringList &row : rows) {
            written += CsvText::line(row, delimiter) + QLatin1Char('\n');
            QStringList cells;
            for (const QString &cell : row)
                cells << CsvField::guarded(cell);
            expected << cells;
        }
        QStringList unfinished;
        if (CsvText::parse(written, delimiter, &unfinished) != expected || !unfinished.isEmpty())
            __builtin_trap();
    }
    return 0;
}
