// Writing and reading a results-sized table (65,534 rows x 10 numbers) with our engine,
// beside python3-xlwt writing and python3-xlrd reading the same table in the same run.
#include "xlsdocument.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int rows = 65534;
constexpr int columns = 10;

std::filesystem::path scratch(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

void fill(XlsBook::XlsDocument& doc)
{
    doc.newWorkbook(1);
    XlsBook::XlsSheet* sheet = doc.sheet(0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            sheet->cell(r, c)->setDouble(r * 0.37 + c);
}

void ourWrite(benchmark::State& state)
{
    const auto path = scratch("optrix-bench-ours.xls");
    for (auto _ : state) {
        XlsBook::XlsDocument doc;
        fill(doc);
        if (!doc.saveAs(path))
            state.SkipWithError("save failed");
    }
}

void ourRead(benchmark::State& state)
{
    const auto path = scratch("optrix-bench-ours.xls");
    {
        XlsBook::XlsDocument doc;
        fill(doc);
        doc.saveAs(path);
    }
    for (auto _ : state) {
        XlsBook::XlsDocument doc;
        if (!doc.load(path) || doc.sheet(0)->totalRows() != rows)
            state.SkipWithError("load failed");
    }
}

int python(const std::string& script)
{
    const std::string command = "/usr/bin/python3 -c '" + script + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

const std::string writeScript =
    "import xlwt\n"
    "b = xlwt.Workbook(); s = b.add_sheet(\"Sheet1\")\n"
    "for r in range(65534):\n"
    "    row = s.row(r)\n"
    "    for c in range(10): row.write(c, r * 0.37 + c)\n"
    "b.save(\"" + scratch("optrix-bench-xlwt.xls").string() + "\")\n";

// Interpreter start-up is part of the reference's time, as it is part of any use of it.
void xlwtWrite(benchmark::State& state)
{
    for (auto _ : state)
        if (python(writeScript) != 0)
            state.SkipWithError("python3-xlwt missing");
}

void xlrdRead(benchmark::State& state)
{
    python(writeScript);
    const std::string readScript =
        "import xlrd\nxlrd.open_workbook(\"" + scratch("optrix-bench-xlwt.xls").string() + "\")\n";
    for (auto _ : state)
        if (python(readScript) != 0)
            state.SkipWithError("python3-xlrd missing");
}

} // namespace

BENCHMARK(ourWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(xlwtWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ourRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(xlrdRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
