// Writing and reading the largest results table the export holds: 65,536 sheet rows (the unit
// row, the heading row and 65,534 results rows) x 10 columns, a name text and nine numbers per
// row, as generateExcel lays it out. Beside it in the same run, python3-xlwt writes and
// python3-xlrd reads the same table, each in a process of its own; ours runs in-process and as
// a whole process too (start-up, export and exit; the table it exports is made and freed off the
// clock, as the program already shows it), and the first (cold) call in-process is reported apart.
// Then the import into a table view: our export, and 20,000 x 5 workbooks that LibreOffice,
// gnumeric and python3-xlwt write here; and the peak memory of importing a tiny sparse workbook.
// Run with QT_QPA_PLATFORM=offscreen; the summary at the end gives the ratios beside their goals
// (the in-process ratios; the whole-process figures are printed beside them with what they
// include), and the bench exits with 1 when one is missed.
#include "benchsupport.h"
#include "excelexport.h"
#include "mesureindex.h"
#include "xlsbook/xlsdocument.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int resultRows = ExcelExport::maxResultRows;
constexpr int foreignRows = 20000;
using Clock = std::chrono::steady_clock;

QString scratchPath;           // folder of this run's files
std::map<std::string, double> seconds; // mean time of each case, for the summary
std::map<std::string, double> innerSeconds; // the peers' own time of the operation, start-up left out
std::map<std::string, long> peakKilobytes;

QString file(const char* name)
{
    return scratchPath + "/" + name;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The results table as the program shows it: the name, the identifier and nine measures, the
// lengths and the custom value followed by "*" and the unit, the custom value in its short form.
void fillResults(QTableWidget& table)
{
    table.setColumnCount(11);
    table.setRowCount(resultRows);
    for (int r = 0; r < resultRows; ++r) {
        table.setItem(r, 0, new QTableWidgetItem(QString("Distance %1").arg(r)));
        table.setItem(r, 1, new QTableWidgetItem(QString::number(r)));
        for (int k = 0; k < 9; ++k) {
            const int index = k < 8 ? k + 1 : Mesure::Custom;
            const double value = r * 0.37 + k * 1.25;
            QString text = index == Mesure::Custom ? QString::number(value, 'g', 6) : QString::number(value, 'f', 2);
            if (index == Mesure::Custom || Mesure::hasUnit(index))
                text += "*mm";
            table.setItem(r, k + 2, new QTableWidgetItem(text));
        }
    }
}

// The same cells with the same styles: bold texts, numbers shown with two decimals.
const char* const xlwtScript = R"PY(
import sys, time, xlwt
start = time.perf_counter()
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
bold = xlwt.easyxf("font: name Arial, bold on")
number = xlwt.easyxf(num_format_str="0.00")
sheet.write(0, 0, "mm", bold)
for c, h in enumerate(["NAME", "DISTANCE1", "DISTANCE2", "ANGLE1", "ANGLE2", "AREA", "PERIMETER",
                       "RADIUS1", "RADIUS2", "CUSTOM"]):
    sheet.write(1, c, h, bold)
for r in range(int(sys.argv[2])):
    row = sheet.row(r + 2)
    row.write(0, "Distance %d" % r, bold)
    for k in range(9):
        row.write(k + 1, float("%.2f" % (r * 0.37 + k * 1.25)), number)
book.save(sys.argv[1])
print(time.perf_counter() - start)
)PY";

const char* const xlrdScript = R"PY(
import sys, time, xlrd
start = time.perf_counter()
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_name("Sheet1")
assert sheet.nrows == int(sys.argv[2])
print(time.perf_counter() - start)
)PY";

// 20,000 x 5: a name, three numbers and a note text, as a CSV for the office programs.
const char* const foreignScript = R"PY(
import sys, xlwt
rows = [["Item %d" % r, r * 0.5, r * 1.25 + 3, r % 97, "note %d" % (r % 31)] for r in range(int(sys.argv[3]))]
with open(sys.argv[2], "w") as csv:
    for row in rows:
        csv.write(",".join(str(v) for v in row) + "\n")
book = xlwt.Workbook()
sheet = book.add_sheet("Sheet1")
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        sheet.write(r, c, v)
book.save(sys.argv[1])
)PY";

struct Run
{
    int status = -1;
    double wall = 0;
    std::string out;
};

// One process, its standard output kept and its wall time measured.
Run run(const std::vector<std::string>& argv)
{
    Run result;
    const QString outPath = file("child.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            result.wall = since(start);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    QFile out(outPath);
    if (out.open(QIODevice::ReadOnly))
        result.out = out.readAll().trimmed().toStdString();
    return result;
}

Run python(const char* script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv);
}

Run self(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{QCoreApplication::applicationFilePath().toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv);
}

std::string local(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

// ---- Writing

QTableWidget* resultsTable = nullptr;

void ourWrite(benchmark::State& state, const std::string& name)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!ExcelExport::writeResultsWorkbook(*resultsTable, "mm", ExcelExport::toPath(file("ours.xls"))))
            state.SkipWithError("export failed");
        total += iterationTimeSince(state, start);
    }
    seconds[name] = total / double(state.iterations());
}

// A whole process, ours or a peer's, timed from outside; a peer also prints its own time.
void timeProcess(benchmark::State& state, const std::string& name, const std::function<Run()>& run)
{
    double total = 0, inner = 0;
    for (auto _ : state) {
        const Run r = run();
        if (r.status != 0)
            state.SkipWithError((name + " failed").c_str());
        state.SetIterationTime(r.wall);
        total += r.wall;
        inner += std::atof(r.out.c_str());
    }
    seconds[name] = total / double(state.iterations());
    if (inner > 0)
        innerSeconds[name] = inner / double(state.iterations());
}

// Our export as a whole process: the wall time less what the child says was not the export
// (making and freeing the table that the program would already show).
void timeOurProcess(benchmark::State& state, const std::string& name, const std::function<Run()>& run)
{
    double total = 0;
    for (auto _ : state) {
        const Run r = run();
        const double notExport = std::atof(r.out.c_str());
        if (r.status != 0 || notExport <= 0 || notExport >= r.wall)
            state.SkipWithError((name + " failed").c_str());
        state.SetIterationTime(r.wall - notExport);
        total += r.wall - notExport;
    }
    seconds[name] = total / double(state.iterations());
}

// ---- Reading

void ourRead(benchmark::State& state, const std::string& name)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        XlsBook::XlsDocument doc;
        if (!doc.load(ExcelExport::toPath(file("ours.xls"))) || doc.sheet(0)->totalRows() != resultRows + 2)
            state.SkipWithError("load failed");
        total += iterationTimeSince(state, start);
    }
    seconds[name] = total / double(state.iterations());
}

// ---- Importing into a table view

// The mean time of fill(model, view) into a new model already shown by a table view.
template <typename Fill>
double importTimes(benchmark::State& state, Fill fill)
{
    double total = 0;
    for (auto _ : state) {
        QStandardItemModel model;
        QTableView view;
        view.setModel(&model);
        const auto start = Clock::now();
        if (!fill(model, view))
            state.SkipWithError("import failed");
        total += iterationTimeSince(state, start);
    }
    return total / double(state.iterations());
}

void import(benchmark::State& state, const std::string& name, const QString& path, int rows)
{
    seconds[name] = importTimes(state, [&](QStandardItemModel& model, QTableView& view) {
        return readExcel(&view, path) && model.rowCount() == rows;
    });
}

// What the import did before: the model filled while its view follows every new item.
void importWithViewAttached(benchmark::State& state, const QString& path)
{
    seconds["import/xlwt 20000x5, view attached while filling"] =
        importTimes(state, [&](QStandardItemModel& model, QTableView&) {
            XlsBook::XlsDocument doc;
            return doc.load(ExcelExport::toPath(path)) && ExcelExport::fillModel(model, doc);
        });
}

void importPeakMemory(benchmark::State& state, const std::string& name, const QString& path)
{
    for (auto _ : state) {
        const Run r = self({"--child", "import", local(path)});
        if (r.status != 0 && r.status != 3)
            state.SkipWithError("child failed");
        state.SetIterationTime(r.wall);
        peakKilobytes[name] = std::atol(r.out.c_str());
        state.counters["peak_MB"] = double(peakKilobytes[name]) / 1024.0;
        state.counters["imported"] = r.status == 0;
    }
}

// ---- Files made by the other programs

bool makeForeignWorkbooks()
{
    const Run made = python(foreignScript, {local(file("xlwt-20000.xls")), local(file("table.csv")),
                                            std::to_string(foreignRows)});
    if (made.status != 0)
        return false;
    QDir().mkpath(file("office"));
    run({"/usr/bin/soffice", "-env:UserInstallation=file://" + local(file("profile")), "--headless",
         "--infilter=CSV:44,34,76", "--convert-to", "xls", "--outdir", local(file("office")), local(file("table.csv"))});
    QFile::rename(file("office/table.xls"), file("libreoffice-20000.xls"));
    run({"/usr/bin/ssconvert", "-T", "Gnumeric_Excel:excel_biff8", local(file("table.csv")),
         local(file("gnumeric-20000.xls"))});
    // One number at the last row and column: a used range of 16.7 million slots in a small file.
    python("import sys, xlwt\nb = xlwt.Workbook(); s = b.add_sheet('Sheet1')\n"
           "s.write(0, 0, 'first'); s.write(65535, 255, 1.5)\nb.save(sys.argv[1])\n",
           {local(file("sparse.xls"))});
    python("import sys, xlwt\nb = xlwt.Workbook(); s = b.add_sheet('Sheet1')\n"
           "s.write(0, 0, 'first'); s.write(1, 1, 1.5)\nb.save(sys.argv[1])\n",
           {local(file("small.xls"))});
    return true;
}

// ---- The whole process of ours, for the comparison with the peers' processes

int child(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    if (mode == "read") {
        XlsBook::XlsDocument doc;
        return doc.load(ExcelExport::toPath(path)) ? 0 : 1;
    }
    QApplication app(argc, argv);
    if (mode == "write") {
        // The program exports the results table it already shows: making that table and freeing it
        // are no part of the export, so the child prints their time for the parent to take off.
        auto start = Clock::now();
        auto table = std::make_unique<QTableWidget>();
        fillResults(*table);
        double notExport = since(start);
        const bool written = ExcelExport::writeResultsWorkbook(*table, "mm", ExcelExport::toPath(path));
        start = Clock::now();
        table.reset();
        notExport += since(start);
        std::printf("%.6f\n", notExport);
        return written ? 0 : 1;
    }
    if (mode == "import") {
        QStandardItemModel model;
        QTableView view;
        view.setModel(&model);
        const bool imported = readExcel(&view, path);
        // The peak of this process image alone: the rusage of a spawned child also counts the
        // parent's pages that it shared until exec.
        QFile status("/proc/self/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    std::printf("%s\n", line.mid(6).trimmed().split(' ').first().constData());
        return imported ? 0 : 3;
    }
    return 2;
}

constexpr double ratioGoal = 5.0;           // the peers' own time of the operation over ours, in-process
constexpr double writeAndReadGoalMs = 1000.0;

// Prints the figures beside their goals; true when a goal is missed.
bool summary()
{
    auto ms = [](double s) { return s * 1000.0; };
    auto at = [](const std::map<std::string, double>& m, const char* k) {
        auto it = m.find(k);
        return it == m.end() ? 0.0 : it->second;
    };
    bool missed = false;
    std::printf("\nTable: %d sheet rows (unit, headings, %d results rows) x 10 columns\n", resultRows + 2, resultRows);
    for (const char* op : {"write", "read"}) {
        const bool write = std::string(op) == "write";
        const std::string peer = std::string(op) + (write ? "/xlwt process" : "/xlrd process");
        const char* peerName = write ? "xlwt" : "xlrd";
        const double ours = at(seconds, (std::string(op) + "/ours").c_str());
        const double cold = at(seconds, (std::string(op) + "/ours cold").c_str());
        const double ourProcess = at(seconds, (std::string(op) + "/ours process").c_str());
        const double peerProcess = at(seconds, peer.c_str());
        const double peerInner = at(innerSeconds, peer.c_str());
        // The goal compares the operation alone on both sides: ours timed in this process, the
        // peer's as it times itself once its interpreter and module are loaded.
        const double ratio = ours > 0 ? peerInner / ours : 0;
        const bool met = ratio >= ratioGoal;
        missed = missed || !met;
        std::printf("%-5s in-process: ours %.0f ms (cold %.0f ms), %s's own timing %.0f ms: %.1fx, goal >= %.0fx %s\n",
                    op, ms(ours), ms(cold), peerName, ms(peerInner), ratio, ratioGoal, met ? "met" : "MISSED");
        std::printf("      whole processes, not the goal: ours %.0f ms (start of a program linking Qt Widgets and the "
                    "benchmark library, %s, the %s, exit%s), %s %.0f ms (python3 start, import of %s, "
                    "the %s, exit): %.1fx\n",
                    ms(ourProcess), write ? "QApplication" : "no QApplication", op,
                    write ? "; the table made and freed off the clock" : "", peerName,
                    ms(peerProcess), peerName, op, ourProcess > 0 ? peerProcess / ourProcess : 0.0);
    }
    const double writeAndRead = ms(at(seconds, "write/ours") + at(seconds, "read/ours"));
    const bool fastEnough = writeAndRead > 0 && writeAndRead < writeAndReadGoalMs;
    missed = missed || !fastEnough;
    std::printf("write + read ours: %.0f ms (cold %.0f ms); goal under %.0f ms %s\n", writeAndRead,
                ms(at(seconds, "write/ours cold") + at(seconds, "read/ours cold")), writeAndReadGoalMs,
                fastEnough ? "met" : "MISSED");
    for (const auto& [name, s] : seconds)
        if (name.rfind("import/", 0) == 0)
            std::printf("%-55s %.0f ms\n", name.c_str(), ms(s));
    for (const auto& [name, kb] : peakKilobytes)
        std::printf("%-55s peak %.1f MB\n", name.c_str(), double(kb) / 1024.0);
    std::printf("sparse workbook: %lld bytes\n", static_cast<long long>(QFile(file("sparse.xls")).size()));
    std::printf("%s\n", missed ? "GOAL MISSED" : "all goals met");
    return missed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--child")
        return child(argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    scratchPath = dir.path();
    QTableWidget table;
    fillResults(table);
    resultsTable = &table;
    if (!makeForeignWorkbooks())
        std::fprintf(stderr, "python3-xlwt failed: the peers' cases will fail\n");

    using benchmark::RegisterBenchmark;
    auto manual = [](benchmark::internal::Benchmark* b, int n) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n);
    };
    // Most cases take their own name first, to file their time under.
    auto named = [&](const char* name, auto function, int iterations, auto... arguments) {
        manual(RegisterBenchmark(name, function, std::string(name), arguments...), iterations);
    };
    named("write/ours cold", ourWrite, 1);
    named("read/ours cold", ourRead, 1);
    named("write/ours", ourWrite, 5);
    named("write/ours process", timeOurProcess, 3,
          std::function<Run()>([] { return self({"--child", "write", local(file("ours-process.xls"))}); }));
    named("write/xlwt process", timeProcess, 2, std::function<Run()>([] {
              return python(xlwtScript, {local(file("xlwt.xls")), std::to_string(resultRows)});
          }));
    named("read/ours", ourRead, 5);
    named("read/ours process", timeProcess, 3,
          std::function<Run()>([] { return self({"--child", "read", local(file("ours.xls"))}); }));
    // The same file as ours reads: the table our export wrote.
    named("read/xlrd process", timeProcess, 2, std::function<Run()>([] {
              return python(xlrdScript, {local(file("ours.xls")), std::to_string(resultRows + 2)});
          }));
    named("import/ours 65534x10", import, 2, file("ours.xls"), resultRows + 2);
    for (const char* source : {"xlwt", "libreoffice", "gnumeric"}) {
        const std::string name = std::string("import/") + source + " 20000x5";
        named(name.c_str(), import, 3, file((std::string(source) + "-20000.xls").c_str()), foreignRows);
    }
    manual(RegisterBenchmark("import/xlwt 20000x5, view attached while filling", importWithViewAttached,
                             file("xlwt-20000.xls")), 1);
    named("memory/import of a small workbook", importPeakMemory, 1, file("small.xls"));
    named("memory/import of a sparse workbook", importPeakMemory, 1, file("sparse.xls"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return summary() ? 1 : 0;
}
