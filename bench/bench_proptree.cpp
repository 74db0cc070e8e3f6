// The camera properties window over a simulated camera of 1,000 nodes (20 categories of 50
// integers, floats, booleans and enumerations): building the tree and refreshing every value,
// beside filling a plain QTreeWidget with the same rows (name and value) in the same run.
// Run with QT_QPA_PLATFORM=offscreen; the summary gives the ratios (goal: at most 3x).
#include "benchsupport.h"
#include "cpropertiesdlg.h"
#include "vuvo/vuvo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Both sides of the comparison are sized by these two constants. The lookup of Node19_49 in
// buildAndRefresh names the last node they produce, so it has to change with them.
constexpr int categories = 20;
constexpr int perCategory = 50;
// Set by main before any benchmark runs; openCamera builds the camera's id from it.
QString descriptionPath;
// Filled by timed under the keys "build", "refresh" and "tree widget", which main reads back for
// the ratios. A key that was never filled reads as 0.
std::map<std::string, double> seconds;

// Builds the camera description as text: one Root category around the groups, each holding the
// four node kinds in turn by n % 4. With 50 nodes that gives 13 integers, 13 floats, 12 booleans
// and 12 enumerations per group.
QByteArray description()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<camera>\n<category name=\"Root\">\n";
    for (int c = 0; c < categories; ++c) {
        xml += "<category name=\"Group" + QByteArray::number(c) + "\" visibility=\"Beginner\">\n";
        for (int n = 0; n < perCategory; ++n) {
            const QByteArray name = "Node" + QByteArray::number(c) + "_" + QByteArray::number(n);
            switch (n % 4) {
            case 0:
                // The value is a multiple of the increment and stays in range: n is at most 48
                // here, giving 192.
                xml += "<integer name=\"" + name + "\" min=\"0\" max=\"4096\" inc=\"4\" value=\"" + QByteArray::number(n * 4)
                       + "\" unit=\"px\"/>\n";
                break;
            case 1:
                xml += "<float name=\"" + name + "\" min=\"0\" max=\"100\" value=\"" + QByteArray::number(n * 0.5) + "\"/>\n";
                break;
            case 2:
                xml += "<boolean name=\"" + name + "\" value=\"1\"/>\n";
                break;
            default:
                xml += "<enumeration name=\"" + name + "\" value=\"1\"><entry name=\"Off\" value=\"0\"/>"
                       "<entry name=\"On\" value=\"1\"/><entry name=\"Auto\" value=\"2\"/></enumeration>\n";
            }
        }
        xml += "</category>\n";
    }
    return xml + "</category>\n</camera>\n";
}

template<typename F>
void timed(benchmark::State& state, const std::string& name, F work)
{
    seconds[name] = manualTimes(state, work);
}

// On failure the benchmark is already marked as skipped, so the caller only has to return. On
// success the caller closes record->handle.
bool openCamera(benchmark::State& state, CameraRecord* record)
{
    const QByteArray id = "sim:" + QFile::encodeName(descriptionPath);
    if (vuvoOpen(id.constData(), record) == VUVO_OK)
        return true;
    state.SkipWithError("the simulated camera did not open");
    return false;
}

void buildAndRefresh(benchmark::State& state)
{
    CameraRecord record{};
    if (!openCamera(state, &record))
        return;
    // The window exists (its form is built once, as the host does); the timed work is building
    // the tree from the camera and reading every value into it.
    CPropertiesDlg dialog(3, 1);
    timed(state, "build", [&] {
        dialog.connectCamera(&record, 0);
        dialog.OnRefreshProp(0);
        // Looking up the last node of the last group makes the result of the build observable, and
        // the lookup counts in the timed work.
        benchmark::DoNotOptimize(dialog.findProperty(QStringLiteral("Node19_49")));
    });
    // The dialog outlives the handle, so it is given a null camera before the handle is closed.
    dialog.connectCamera(nullptr, 0);
    vuvoClose(record.handle);
}

void refreshOnly(benchmark::State& state)
{
    CameraRecord record{};
    if (!openCamera(state, &record))
        return;
    CPropertiesDlg dialog(3, 1);
    // Connecting stays outside the timed work, so only the reading of values into an existing tree
    // is measured.
    dialog.connectCamera(&record, 0);
    timed(state, "refresh", [&] { dialog.OnRefreshProp(0); });
    vuvoClose(record.handle);
}

void plainTree(benchmark::State& state)
{
    timed(state, "tree widget", [&] {
        // The tree is local to the timed work, so freeing its 1,020 items (20 groups and 1,000
        // rows) is part of the measured time.
        QTreeWidget tree;
        tree.setColumnCount(2);
        for (int c = 0; c < categories; ++c) {
            auto* group = new QTreeWidgetItem(&tree, {QStringLiteral("Group%1").arg(c)});
            for (int n = 0; n < perCategory; ++n)
                new QTreeWidgetItem(group, {QStringLiteral("Node%1_%2").arg(c).arg(n), QString::number(n * 4)});
            group->setExpanded(true);
        }
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so this must come first. A value
    // already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    descriptionPath = dir.filePath(QStringLiteral("thousand.xml"));
    QFile file(descriptionPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(description()) < 0)
        return 1;
    // Closing flushes the description to disk before a benchmark opens the camera from it.
    file.close();

    auto manual = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
    };
    manual(benchmark::RegisterBenchmark("properties/build and refresh", buildAndRefresh));
    manual(benchmark::RegisterBenchmark("properties/refresh", refreshOnly));
    manual(benchmark::RegisterBenchmark("reference/tree widget", plainTree));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double buildRatio = seconds["build"] / seconds["tree widget"];
    // If a benchmark was filtered out or skipped, its time is 0 and the ratio means nothing, so
    // the goal is judged only when both times exist. For example, 30 against 12 gives 2.50x,
    // within the limit of 3.
    const bool bothRan = seconds["build"] > 0 && seconds["tree widget"] > 0;
    std::printf("\nbuild and refresh / tree widget   %.2fx (goal <= 3x)%s\n", buildRatio,
                bothRan ? runGoals().atMost(buildRatio, 3, "build and refresh") : "");
    std::printf("refresh alone / tree widget       %.2fx\n", seconds["refresh"] / seconds["tree widget"]);
    return runGoals().exitStatus();
}
