#pragma once
// Synthetic frames that show what an encoder did to them (a gradient, a moving block, the
// frame's index in 10 bit blocks, a red patch), and the outside tools that judge the files:
// ffprobe for what a file holds, the ffmpeg command line for decoding and reference encodings.
#include <QByteArray>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/core.hpp>

#include <vector>

class ffmpegclass;

namespace videotest {

constexpr int kIndexBits = 10;
// Index blocks of 16 pixels, smaller where 10 of them would not fit.
inline int blockFor(int width)
{
    return qMin(16, width / kIndexBits);
}

inline QImage syntheticFrame(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    const int kBlock = blockFor(width);
    const int travel = qMax(1, width - 2 * kBlock);
    const int bx = (index * 6) % travel;
    for (int y = height / 3; y < height / 3 + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    for (int y = 8; y < qMin(40, height / 2); ++y)
        for (int x = 8; x < qMin(40, width / 2); ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    for (int bit = 0; bit < kIndexBits; ++bit) {
        const QRgb c = (index >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = height - kBlock; y < height; ++y)
            for (int x = bit * kBlock; x < (bit + 1) * kBlock; ++x)
                image.setPixel(x, y, c);
    }
    return image;
}

// Reads the index blocks back from a decoded frame (B, G, R, A bytes).
inline int frameIndex(const uchar *bgra, int stride, int height, int width)
{
    const int kBlock = blockFor(width);
    int index = 0;
    const int y = height - kBlock / 2;
    for (int bit = 0; bit < kIndexBits; ++bit) {
        const uchar *p = bgra + y * stride + (bit * kBlock + kBlock / 2) * 4;
        if ((p[0] + p[1] + p[2]) / 3 > 128)
            index |= 1 << bit;
    }
    return index;
}

inline bool hasTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Skips the test case where the tools that judge the files are missing.
#define VIDEOTEST_NEED_TOOLS()                                                                     \
    do {                                                                                           \
        if (!videotest::hasTool("ffprobe") || !videotest::hasTool("ffmpeg"))                       \
            QSKIP("ffmpeg and ffprobe are needed (scripts/setup.sh installs them)");               \
    } while (false)

// The test classes' common ground: a folder of their own for the files, and the library's FFmpeg
// instance for the tests that take it.
class CodecTestCase : public QObject
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ffmpegclass *ffmpeg = nullptr;
};

inline QByteArray run(const QString &program, const QStringList &args, QByteArray *errors = nullptr,
                      int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (errors)
        *errors = p.readAllStandardError();
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// ffprobe's view of the first video stream, frames counted by decoding.
inline QJsonObject probe(const QString &file)
{
    const QByteArray out = run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_streams", "-show_format", "-of", "json", file});
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    QJsonObject stream = root.value("streams").toArray().first().toObject();
    stream.insert("format", root.value("format").toObject());
    return stream;
}

inline double rate(const QString &fraction)
{
    const QStringList p = fraction.split('/');
    return p.size() == 2 && p[1].toDouble() != 0 ? p[0].toDouble() / p[1].toDouble() : 0.0;
}

inline std::vector<cv::Mat> splitFrames(const QByteArray &raw, int width, int height)
{
    std::vector<cv::Mat> frames;
    const qsizetype size = qsizetype(width) * height * 4;
    for (qsizetype at = 0; at + size <= raw.size(); at += size)
        frames.push_back(cv::Mat(height, width, CV_8UC4, const_cast<char *>(raw.constData() + at)).clone());
    return frames;
}

// Every frame of a file decoded by the ffmpeg command line into BGRA.
inline std::vector<cv::Mat> decodeWithFfmpeg(const QString &file, int width, int height)
{
    return splitFrames(run("ffmpeg", {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt",
                                      "bgra", "-"}),
                       width, height);
}

// Several files of one frame size decoded into BGRA by one ffmpeg run (its start-up costs more
// than the decoding); errors gets what the decoders reported, empty for clean files.
inline std::vector<std::vector<cv::Mat>> decodeAllWithFfmpeg(const QStringList &files, int width,
                                                             int height, QByteArray *errors)
{
    QStringList args{"-v", "error"};
    for (const QString &file : files)
        args << "-i" << file;
    for (int i = 0; i < files.size(); ++i)
        args << "-map" << QString("%1:v:0").arg(i) << "-f" << "rawvideo" << "-pix_fmt" << "bgra"
             << "-y" << files[i] + ".decoded.bgra";
    run("ffmpeg", args, errors);
    std::vector<std::vector<cv::Mat>> decoded;
    for (const QString &file : files) {
        QFile raw(file + ".decoded.bgra");
        decoded.push_back(raw.open(QIODevice::ReadOnly) ? splitFrames(raw.readAll(), width, height)
                                                        : std::vector<cv::Mat>{});
        raw.remove();
    }
    return decoded;
}

// The frames ffmpeg decodes from each file, counted in one run: every decoded frame is one
// line of the frame checksums (passed through as decoded, none dropped or repeated for a rate).
// -1 for a file ffmpeg could not read.
inline QList<int> countFrames(const QStringList &files)
{
    QStringList args{"-v", "error"};
    for (const QString &file : files)
        args << "-i" << file;
    for (int i = 0; i < files.size(); ++i)
        args << "-map" << QString("%1:v:0").arg(i);
    args << "-fps_mode" << "passthrough" << "-f" << "framemd5" << "-";
    int code = 0;
    const QByteArray out = run("ffmpeg", args, nullptr, &code);
    if (code != 0)
        return QList<int>(files.size(), -1);
    QList<int> counts(files.size(), 0);
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const int stream = line.left(line.indexOf(',')).trimmed().toInt();
        if (stream >= 0 && stream < counts.size())
            ++counts[stream];
    }
    return counts;
}

inline cv::Mat asMat(const QImage &image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

// Writes frames as raw BGRA for the command line's reference encodings.
inline bool writeRaw(const QString &file, const std::vector<QImage> &frames)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QImage &i : frames)
        for (int y = 0; y < i.height(); ++y)
            f.write(reinterpret_cast<const char *>(i.constScanLine(y)), i.width() * 4);
    return true;
}

} // namespace videotest
