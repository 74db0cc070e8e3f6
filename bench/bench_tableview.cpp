// The results table shown on screen, at 1,000, 10,000 and 20,000 rows, each size in a process of
// its own so that one size's heap and caches do not flatter the other:
// - a recalibration: every row's values change and every row is edited, then the table repaints;
// - clearing: every row removed together (the scene's clearing paths) and one by one;
// - every other row removed one by one, so that rows remain and no removed rows are neighbours;
// - the reference for lookups: finding each row by comparing identifier texts from the top (not at
//   20,000 rows: it grows with the square of the rows).
// Without arguments the program runs itself once per size, in three rounds (the sizes in turn, the
// middle round from the largest down, so that a slow moment of the machine does not fall on one
// size alone; the recalibration is repeated within each round too), and prints the ratios of the
// medians at the end, with each removal's time per row at each size, so that a cost per row that
// grows shows where. A row that misses its goal fails the run.
// Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "results/tableview.h"
#include "tableitems.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int valueIndexes[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
constexpr int recalibrationRepeats = 3;

struct ShownTable
{
    tableview table;
    std::vector<std::unique_ptr<RowItem>> items;

    explicit ShownTable(int rows)
    {
        items.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            items.push_back(std::make_unique<RowItem>());
        fill(1.0);
        table.show();
        QCoreApplication::processEvents();
    }
    ~ShownTable() { table.RemoveRows(all()); }

    QList<AbstractBaseItem*> all() const
    {
        QList<AbstractBaseItem*> list;
        list.reserve(qsizetype(items.size()));
        for (const auto& item : items)
            list << item.get();
        return list;
    }

    void setValues(double factor)
    {
        for (size_t i = 0; i < items.size(); ++i)
            for (int index : valueIndexes)
                items[i]->setValue(index, (double(i) * 0.5 + index) * factor);
    }

    void fill(double factor)
    {
        setValues(factor);
        for (auto& item : items)
            table.AddRow(item.get());
        // Sorted, as an operator would, so rows no longer sit in insertion order.
        QMetaObject::invokeMethod(&table, "OnSectionClicked", Q_ARG(int, 2));
        QMetaObject::invokeMethod(&table, "OnSectionClicked", Q_ARG(int, 2));
        QCoreApplication::processEvents();
    }
};

using Clock = std::chrono::steady_clock;

void BM_Recalibrate(benchmark::State& state)
{
    ShownTable shown(int(state.range(0)));
    double factor = 1.0;
    for (auto _ : state) {
        factor = factor == 1.0 ? 1.25 : 1.0;
        shown.setValues(factor);
        for (auto& item : shown.items)
            shown.table.EditRow(item.get(), item->getGUID());
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(shown.table.tableWidget()->rowCount());
}

void BM_ClearTogether(benchmark::State& state)
{
    ShownTable shown(int(state.range(0)));
    for (auto _ : state) {
        const QList<AbstractBaseItem*> all = shown.all();
        const auto start = Clock::now();
        shown.table.RemoveRows(all);
        QCoreApplication::processEvents();
        iterationTimeSince(state, start);
        if (shown.table.tableWidget()->rowCount() != 0)
            state.SkipWithError("rows left");
        shown.fill(1.0);
    }
}

void BM_ClearOneByOne(benchmark::State& state)
{
    ShownTable shown(int(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        for (auto& item : shown.items)
            shown.table.RemoveRow(item.get());
        QCoreApplication::processEvents();
        iterationTimeSince(state, start);
        if (shown.table.tableWidget()->rowCount() != 0)
            state.SkipWithError("rows left");
        shown.fill(1.0);
    }
}

// Every other row removed one by one: no two removed rows are neighbours, and rows remain.
void BM_RemoveScatteredOneByOne(benchmark::State& state)
{
    ShownTable shown(int(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        for (size_t i = 0; i < shown.items.size(); i += 2)
            shown.table.RemoveRow(shown.items[i].get());
        QCoreApplication::processEvents();
        iterationTimeSince(state, start);
        if (shown.table.tableWidget()->rowCount() != int(shown.items.size() / 2))
            state.SkipWithError("wrong rows left");
        shown.table.RemoveRows(shown.all());
        shown.fill(1.0);
    }
}

// Reference: find each row by comparing identifier texts from the top.
void BM_ScanByIdentifierText(benchmark::State& state)
{
    ShownTable shown(int(state.range(0)));
    QTableWidget* w = shown.table.tableWidget();
    for (auto _ : state) {
        for (auto& item : shown.items) {
            const QString id = QString::number(item->getGUID());
            int found = -1;
            for (int row = 0; row < w->rowCount() && found < 0; ++row)
                if (w->item(row, 1) && w->item(row, 1)->text() == id)
                    found = row;
            benchmark::DoNotOptimize(found);
        }
    }
}

void registerFor(int rows)
{
    // Under a second a run at 10,000 rows: repeated, so that one slow moment of the machine does
    // not decide the size's figure.
    benchmark::RegisterBenchmark("BM_Recalibrate", BM_Recalibrate)
        ->Arg(rows)
        ->Repetitions(recalibrationRepeats)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ClearTogether", BM_ClearTogether)
        ->Arg(rows)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ClearOneByOne", BM_ClearOneByOne)
        ->Arg(rows)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RemoveScatteredOneByOne", BM_RemoveScatteredOneByOne)
        ->Arg(rows)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    if (rows <= 10000)
        benchmark::RegisterBenchmark("BM_ScanByIdentifierText", BM_ScanByIdentifierText)
            ->Arg(rows)
            ->Unit(benchmark::kMillisecond);
}

constexpr int sizes[] = {1000, 10000, 20000};

// Milliseconds of each benchmark in a Google Benchmark JSON report, by name: one for each
// repetition, without the repetitions' aggregates.
QHash<QString, std::vector<double>> readTimes(const QString& path)
{
    QHash<QString, std::vector<double>> times;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    const QJsonArray runs = QJsonDocument::fromJson(file.readAll()).object().value("benchmarks").toArray();
    for (const QJsonValue& run : runs) {
        const QJsonObject o = run.toObject();
        if (o.value("run_type").toString() == QLatin1String("aggregate"))
            continue;
        const QString unit = o.value("time_unit").toString();
        const double scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1.0;
        times[o.value("name").toString().section('/', 0, 1)].push_back(o.value("real_time").toDouble() * scale);
    }
    return times;
}

int runEachSize(const QStringList& arguments)
{
    QTemporaryDir dir;
    QHash<QString, std::vector<double>> samples;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < int(std::size(sizes)); ++k) {
            const int rows = sizes[round == 1 ? int(std::size(sizes)) - 1 - k : k];
            const QString report = dir.filePath(QStringLiteral("rows%1-%2.json").arg(rows).arg(round));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        QStringList(arguments) << QStringLiteral("--rows=%1").arg(rows)
                                               << QStringLiteral("--benchmark_out=") + report
                                               << QStringLiteral("--benchmark_out_format=json"));
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                return 1;
            const QHash<QString, std::vector<double>> run = readTimes(report);
            for (auto it = run.begin(); it != run.end(); ++it)
                samples[it.key()].insert(samples[it.key()].end(), it.value().begin(), it.value().end());
        }
    QHash<QString, double> times;
    for (auto it = samples.begin(); it != samples.end(); ++it)
        times.insert(it.key(), medianOf(it.value()));
    // A ratio with its note; with a ceiling, the note is its goal and the row one of the run's goals.
    const auto show = [&](const char* what, const QString& a, const QString& b, const char* note,
                          double ceiling = 0) {
        if (!times.contains(a) || !times.contains(b) || times.value(b) <= 0)
            return;
        const double ratio = times.value(a) / times.value(b);
        std::printf("%-44s %8.2f  (%s)%s\n", what, ratio, note,
                    ceiling > 0 ? runGoals().atMost(ratio, ceiling, what) : "");
    };
    std::printf("\nmedians of three runs of each size (recalibration: of %d repetitions in each)\n",
                recalibrationRepeats);
    show("recalibration, 10,000 rows / 1,000 rows", "BM_Recalibrate/10000", "BM_Recalibrate/1000", "goal <= 12",
         12);
    show("clear together, 10,000 rows / 1,000 rows", "BM_ClearTogether/10000", "BM_ClearTogether/1000", "linear: 10");
    show("clear one by one, 10,000 rows / 1,000 rows", "BM_ClearOneByOne/10000", "BM_ClearOneByOne/1000",
         "linear: 10");
    show("every other row one by one, 10,000 / 1,000", "BM_RemoveScatteredOneByOne/10000",
         "BM_RemoveScatteredOneByOne/1000", "linear: 10");
    show("clear together, 20,000 rows / 1,000 rows", "BM_ClearTogether/20000", "BM_ClearTogether/1000", "linear: 20");
    show("clear one by one, 20,000 rows / 1,000 rows", "BM_ClearOneByOne/20000", "BM_ClearOneByOne/1000",
         "linear: 20");
    show("every other row one by one, 20,000 / 1,000", "BM_RemoveScatteredOneByOne/20000",
         "BM_RemoveScatteredOneByOne/1000", "linear: 20");
    show("scan reference / recalibration, 10,000 rows", "BM_ScanByIdentifierText/10000", "BM_Recalibrate/10000",
         "lookups without an index");
    std::printf("\nmicroseconds per removed row%13s", "");
    for (int rows : sizes)
        std::printf("%8d", rows);
    std::printf("\n");
    for (const auto& [what, name, removedShare] :
         {std::tuple{"clear together", "BM_ClearTogether", 1.0}, std::tuple{"clear one by one", "BM_ClearOneByOne", 1.0},
          std::tuple{"every other row one by one", "BM_RemoveScatteredOneByOne", 0.5}}) {
        std::printf("  %-39s", what);
        for (int rows : sizes) {
            const QString key = QStringLiteral("%1/%2").arg(QLatin1String(name)).arg(rows);
            if (times.contains(key))
                std::printf("%8.2f", times.value(key) * 1000.0 / (rows * removedShare));
            else
                std::printf("%8s", "-");
        }
        std::printf("\n");
    }
    if (times.contains("BM_ClearTogether/10000")) {
        const double ms = times.value("BM_ClearTogether/10000");
        std::printf("%-44s %8.2f ms  (goal < 100 ms)%s\n", "clear together, 10,000 rows", ms,
                    runGoals().check(ms < 100, "clear together, 10,000 rows"));
    }
    return runGoals().exitStatus();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int rows = 0;
    QStringList passOn;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--rows=")))
            rows = argument.mid(7).toInt();
        else
            passOn << argument;
    }
    if (rows <= 0)
        return runEachSize(passOn);

    registerFor(rows);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
