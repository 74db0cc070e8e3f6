// The image library's thumbnails: 64 JPEGs of 12 megapixels decoded at thumbnail size beside the
// whole decode then a fast scale (goal: at least 3x faster). A rectangle's "imageMatching" of a
// 256 x 256 box on a 20-megapixel underlay beside the template search called directly (goal:
// within 1.2x). The JPEGs and the underlay are made before any clock starts.
#include "benchsupport.h"
#include "dockpages/imagelibrary.h"
#include "detections/matching.h"
#include "tools/rectangleitem.h"
#include "underlayscene.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

const QStringList& jpegs()
{
    // Declared before the file list, so the directory exists when the list is built. Being static,
    // it keeps the files on disk until the program exits, when its destructor removes them.
    static QTemporaryDir dir;
    static const QStringList files = [] {
        QStringList paths;
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int i = 0; i < 64; ++i) {
            // Hues run from 0 to 63 * 5 = 315, inside the valid range of 0 to 359, so each picture
            // gets a colour of its own.
            image.fill(QColor::fromHsv(i * 5, 160, 200));
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            image.save(path, "JPEG", 90);
            paths << path;
        }
        return paths;
    }();
    return files;
}

QImage& underlay()
{
    static QImage image = [] {
        cv::Mat m(3648, 5472, CV_8UC4);
        cv::RNG(3).fill(m, cv::RNG::UNIFORM, 0, 256);
        // The blur makes neighbouring pixels resemble each other, which raw noise would not.
        cv::GaussianBlur(m, m, cv::Size(5, 5), 1.5);
        // The deep copy is required: m frees its pixels when the lambda returns, and a plain
        // wrapper would be left pointing at them.
        return QImage(m.data, m.cols, m.rows, int(m.step), QImage::Format_RGB32).copy();
    }();
    return image;
}

void scaledDecodeCase(benchmark::State& state)
{
    const QStringList& paths = jpegs();
    // One iteration handles all 64 files, here and in the full-load case, so the ratio compares
    // totals over the same work.
    for (auto _ : state)
        for (const QString& path : paths)
            benchmark::DoNotOptimize(imagelibrary::thumbnail(path));
}

void fullLoadThenScaleCase(benchmark::State& state)
{
    const QStringList& paths = jpegs();
    // Every file is first expanded to 4000 x 3000 pixels, then reduced to 200 x 150, since the
    // aspect ratio is kept inside the 200 x 200 bound.
    for (auto _ : state)
        for (const QString& path : paths)
            benchmark::DoNotOptimize(QImage(path).scaled(200, 200, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void imageMatchingCase(benchmark::State& state)
{
    UnderlayScene scene;
    scene.underlay = underlay();
    _AUTOPOINTPARAMS box;
    // The same rectangle that templateFinderCase cuts out, so both cases search for the same
    // patch. It ends at (2256, 1756), well inside the underlay. Change both together.
    box.rect = QRectF(2000, 1500, 256, 256);
    // The item is given the addresses of box and scene; both are declared before it and so outlive
    // it.
    RectangleItem item(nullptr, 1, &box);
    item.setLinkScene(&scene);
    for (auto _ : state) {
        // A new record for each pass, so no search starts with rectangles found by an earlier one.
        _AUTOPOINTPARAMS record;
        item.templateFinder(record);
        benchmark::DoNotOptimize(record.rects);
    }
}

void templateFinderCase(benchmark::State& state)
{
    QImage& image = underlay();
    // Cut out before the loop, so the copy is not part of the measured time.
    const QImage templ = image.copy(2000, 1500, 256, 256);
    for (auto _ : state) {
        QList<QRectF> found;
        TemplateFinder(image, templ, found, 0.9);
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(scaledDecodeCase)->Unit(benchmark::kMillisecond);
BENCHMARK(fullLoadThenScaleCase)->Unit(benchmark::kMillisecond);
BENCHMARK(imageMatchingCase)->Unit(benchmark::kMillisecond);
BENCHMARK(templateFinderCase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, because Qt picks its platform plug-in
    // then. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RatioReporter reporter;
    runWithEventLoop<QApplication>(argc, argv, &reporter);
    // A ratio whose goal is a floor (at least the goal) or a ceiling.
    const auto ratio = [&](const char* title, const char* a, const char* b, double goal, bool floor) {
        const auto x = reporter.times.find(a);
        const auto y = reporter.times.find(b);
        // A case left out by a benchmark filter has no time, so its ratio is neither printed nor
        // judged. The checks above zero also protect the division.
        if (x != reporter.times.end() && y != reporter.times.end() && x->second > 0 && y->second > 0) {
            const double r = x->second / y->second;
            // With a floor of 3, 600 ms over 150 ms gives 4.00 and meets the goal; with a ceiling
            // of 1.2, 130 ms over 100 ms gives 1.30 and misses it.
            std::printf("%s %.2f%s\n", title, r, floor ? runGoals().atLeast(r, goal, a) : runGoals().atMost(r, goal, a));
        }
    };
    std::printf("\n");
    // The slower reference is the numerator here, so larger is better; in the next call our own
    // case is the numerator and smaller is better.
    ratio("whole decode then scale / thumbnail decode (goal: >= 3):", "fullLoadThenScaleCase", "scaledDecodeCase", 3,
          true);
    ratio("imageMatching / template search (goal: <= 1.2):", "imageMatchingCase", "templateFinderCase", 1.2, false);
    return runGoals().exitStatus();
}
