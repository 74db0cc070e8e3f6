// The printed report of a results table at 1,000 and 10,000 rows: generateReport (title frame,
// calibration block, items table filled row by row) beside the reference, a QTextDocument holding
// the same table inserted whole, each laid out on A4 pages. The summary gives the ratio and the
// page count pdfinfo reads from each report printed to PDF.
// Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "calibration.h"
#include "tabledocument.h"

#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
// Both maps are keyed by row count and hold mean seconds per iteration. They are the only link
// between the benchmarks and the summary in main. The library may call a benchmark several times
// while it settles on an iteration count, so each call assigns its mean instead of adding to it,
// and the last call wins.
std::map<int, double> reportSeconds;
std::map<int, double> referenceSeconds;

// Column positions matter: cellText and the width list in wholeTableRows pick columns by index, so
// reordering these names means changing both.
const QStringList headers = {"Name", "Guid", "Length", "Perimeter", "Angle", "Area",
                             "Count", "Radius", "Diameter", "Major", "Minor"};

// Row 0 gives "LineItem1", "1", "12.50*mm", an empty text, "33.3", then empty texts up to the last
// column.
QString cellText(int row, int column)
{
    switch (column) {
    case 0: return QStringLiteral("LineItem%1").arg(row + 1);
    case 1: return QString::number(row + 1);
    case 2: return QStringLiteral("12.50*mm");
    case 4: return QStringLiteral("33.3");
    default: return QString();
    }
}

// Cells with an empty text get no item at all, so item() returns null there. The widget owns the
// items it is given.
std::unique_ptr<QTableWidget> resultsTable(int rows)
{
    auto table = std::make_unique<QTableWidget>(rows, int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < headers.size(); ++c)
            if (const QString text = cellText(r, c); !text.isEmpty())
                table->setItem(r, c, new QTableWidgetItem(text));
    return table;
}

Calibration calibration()
{
    Calibration c;
    c.operatorName = QStringLiteral("alice");
    c.calibrationUnitName = QStringLiteral("Millimeter");
    c.factorToMM = 1.0;
    c.pixelsPerMM = 50.12;
    c.cameraState.moduleName = QStringLiteral("SimCam");
    return c;
}

const QStringList header = {QStringLiteral("Optrix Labs"), QStringLiteral("1 Main Street"), QString(),
                            QStringLiteral("Nowhere"), QString()};

// Both benchmarks and the PDF count go through here, so all lay out for the same paper size.
void preparePrinter(QPrinter &printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

void generateReportRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    // Table, calibration and printer are built once, outside the timed span. The table is declared
    // before the report that holds its raw pointer, so it is destroyed after it.
    const auto table = resultsTable(rows);
    Calibration c = calibration();
    QPrinter printer;
    preparePrinter(printer);
    tabledocument report(table.get());
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QTextDocument *document = report.generateReport(header, "Part7.cvn", 0, &printer, &c, nullptr, 0);
        // Asking for the page count forces the whole document to be laid out, so the time covers
        // layout as well as filling.
        benchmark::DoNotOptimize(document->pageCount());
        total += iterationTimeSince(state, start);
    }
    reportSeconds[rows] = total / double(state.iterations());
}

// The same cells in one table inserted whole, same column widths, same page.
void wholeTableRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QPrinter printer;
    preparePrinter(printer);
    // The full sheet in points, margins included, about 595 by 842 for A4.
    const QSizeF page = printer.pageLayout().fullRect(QPageLayout::Point).size();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // A fresh document for each iteration; it is destroyed after the time is taken, so its
        // teardown is not counted.
        QTextDocument document;
        document.setPageSize(page);
        QTextCursor cursor(&document);
        QTextTableFormat format;
        format.setAlignment(Qt::AlignHCenter);
        format.setCellPadding(2);
        format.setCellSpacing(2);
        format.setBorder(1);
        QList<QTextLength> widths;
        // Fixed widths of 90, 10 and nine times 40, 460 in total.
        for (int column = 0; column < headers.size(); ++column)
            widths << QTextLength(QTextLength::FixedLength, column == 0 ? 90 : column == 1 ? 10 : 40);
        format.setColumnWidthConstraints(widths);
        // For 1,000 rows this makes 1,002: the headings in row 0, the data from row 1, and a last
        // row left empty.
        QTextTable *table = cursor.insertTable(rows + 2, int(headers.size()), format);
        for (int column = 0; column < headers.size(); ++column)
            table->cellAt(0, column).firstCursorPosition().insertText(column == 1 ? QStringLiteral("G")
                                                                                  : headers[column]);
        // Column 1 is left blank under its "G" heading. The text is cut at the first asterisk, so
        // "12.50*mm" goes in as "12.50", while "33.3" has none and stays whole.
        for (int r = 0; r < rows; ++r)
            for (int column = 0; column < headers.size(); ++column)
                if (QString text = cellText(r, column); column != 1 && !text.isEmpty())
                    table->cellAt(r + 1, column).firstCursorPosition().insertText(text.section('*', 0, 0));
        benchmark::DoNotOptimize(document.pageCount());
        total += iterationTimeSince(state, start);
    }
    referenceSeconds[rows] = total / double(state.iterations());
}

// Pages of the report printed to PDF, as pdfinfo counts them; -1 when it cannot tell.
int pdfPages(int rows)
{
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    QTemporaryDir dir;
    if (pdfinfo.isEmpty() || !dir.isValid())
        return -1;
    const auto table = resultsTable(rows);
    Calibration c = calibration();
    QPrinter printer;
    preparePrinter(printer);
    // The file name has to be set before print() is called, as that is where the PDF is written.
    printer.setOutputFileName(dir.filePath("report.pdf"));
    tabledocument report(table.get());
    report.generateReport(header, "Part7.cvn", 0, &printer, &c, nullptr, 0)->print(&printer);
    QProcess info;
    info.start(pdfinfo, {printer.outputFileName()});
    // Also false when pdfinfo could not be started, not only after the 60 seconds.
    if (!info.waitForFinished(60000))
        return -1;
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// The arguments arrive as state.range(0) and become the map keys.
BENCHMARK(generateReportRows)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(wholeTableRows)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Widgets need the application object first. It also takes the options Qt knows out of argv
    // before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nrows    report ms  whole-table ms  ratio  PDF pages (pdfinfo)\n");
    // Rows come out in ascending order. A size without a reference time, for instance when a
    // filter left that benchmark out, is skipped because it has no ratio.
    for (const auto &[rows, seconds] : reportSeconds) {
        const auto reference = referenceSeconds.find(rows);
        if (reference == referenceSeconds.end())
            continue;
        // Seconds become milliseconds; 0.5 s against 0.25 s prints 500.0, 250.0 and 2.00. pdfPages
        // builds and prints the report anew here, outside any timing.
        std::printf("%-7d %9.1f %15.1f %6.2f  %d\n", rows, seconds * 1e3, reference->second * 1e3,
                    seconds / reference->second, pdfPages(rows));
    }
    return 0;
}
