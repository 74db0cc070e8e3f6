// Updating every row of the results table, against the whole-table scan by identifier text that a
// lookup without an index needs. Run with QT_QPA_PLATFORM=offscreen.
#include "results/tableview.h"
#include "tableitems.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Filled
{
    tableview table;
    std::vector<std::unique_ptr<RowItem>> items;

    explicit Filled(int rows)
    {
        items.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i) {
            items.push_back(std::make_unique<RowItem>());
            items.back()->setValue(1, i * 0.5);
            table.AddRow(items.back().get());
        }
        // Sorted once, as an operator would, so rows no longer sit in insertion order.
        QMetaObject::invokeMethod(&table, "OnSectionClicked", Q_ARG(int, 2));
        QMetaObject::invokeMethod(&table, "OnSectionClicked", Q_ARG(int, 2));
    }
    ~Filled()
    {
        for (auto& item : items)
            table.RemoveRow(item.get());
    }
};

void BM_EditRowEveryItem(benchmark::State& state)
{
    Filled f(int(state.range(0)));
    for (auto _ : state)
        for (auto& item : f.items)
            f.table.EditRow(item.get(), item->getGUID());
    state.SetComplexityN(state.range(0));
}

// Reference: find each row by comparing identifier texts from the top.
void BM_ScanByIdentifierText(benchmark::State& state)
{
    Filled f(int(state.range(0)));
    QTableWidget* w = f.table.tableWidget();
    for (auto _ : state) {
        for (auto& item : f.items) {
            const QString id = QString::number(item->getGUID());
            int found = -1;
            for (int row = 0; row < w->rowCount() && found < 0; ++row)
                if (w->item(row, 1) && w->item(row, 1)->text() == id)
                    found = row;
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_EditRowEveryItem)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ScanByIdentifierText)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
