#include "video_encodewmf.h"

#include "framegrid.h"
#include "media/videowriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kUnitsPerSecond = framegrid::kUnitsPerSecond;

media::PixelLayout layoutOf(const QImage &image, QImage &converted)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return media::PixelLayout::BGRA;
    case QImage::Format_RGB888:
        return media::PixelLayout::RGB24;
    case QImage::Format_BGR888:
        return media::PixelLayout::BGR24;
    default:
        converted = image.convertToFormat(QImage::Format_RGB32);
        return media::PixelLayout::BGRA;
    }
}

const char *profileName(quint32 profile)
{
    switch (profile) {
    case 66: return "baseline";
    case 100: return "high";
    default: return "main";
    }
}

} // namespace

video_encodeWMF::video_encodeWMF() = default;

video_encodeWMF::~video_encodeWMF()
{
    stop();
}

bool video_encodeWMF::start(ffmpegclass *, const char *fileName, int codec,
                            ffmpeg_encode_parameters *params, bool threaded)
{
    stop();
    error.clear();
    if (!fileName || !params || params->fps <= 0 || params->width == 0 || params->height == 0) {
        error = QStringLiteral("the file name, frame size and frame rate must be given");
        return false;
    }
    fps = params->fps;
    rtDuration = kUnitsPerSecond / fps;
    rtrtStart = 0;
    firstTick = -1;
    MissingTicks = 0;
    set_THWaitLock(int((1000 / fps) * 3));
    ModuloLock = 128;
    lastFileSize = 0;
    SizeDelta = 0;
    bytesEncoded = 0;
    LeftOut = 0;
    diskFull = false;
    indexRoomShort = false;
    writeFailed = false;
    targetFrameBytes = qint64(quint32(params->bitRate)) / 8 / fps;
    mirror = params->mirror;
    width = params->width;
    height = params->height;

    media::VideoWriterSettings s;
    s.width = int(width);
    s.height = int(height);
    s.fps = fps;
    s.bitRate = qint64(quint32(params->bitRate));
    if (codec == 1) {
        // WMV3 cannot be encoded here; its predecessor plays wherever WMV3 does. Like WMV3, no
        // key-frame spacing or profile is set.
        s.encoderName = "wmv2";
    } else {
        s.encoderName = "libx264";
        s.gopSize = int(params->gopSize);
        // The frames come at the camera's rate: at x264's default effort a 1080p frame takes
        // longer than a frame time of 60 fps on two cores and the hand-over refuses frames. The
        // faster effort keeps every frame; without B-frames the file holds its frames in the
        // order shown, so a recording stopped by a filling disk ends at its last frame with
        // none left out before it.
        s.maxBFrames = 0;
        s.options = {{"profile", profileName(params->profile)}, {"preset", "veryfast"}};
    }
    s.keepFinishable = keepFinishable;
    writer = std::make_unique<media::VideoWriter>();
    if (!writer->open(QString::fromLocal8Bit(fileName).toStdString(), s)) {
        error = QString::fromStdString(writer->lastError());
        writer.reset();
        return false;
    }
    resetHandOver();
    if (!threaded)
        return true;
    return createMainThreading();
}

bool video_encodeWMF::stop()
{
    deleteMainThreading();
    if (!writer)
        return true;
    const bool closed = writer->close();
    if (!closed)
        error = QString::fromStdString(writer->lastError());
    const qint64 leftOut = writer->packetsLeftOut();
    if (leftOut > 0) {
        // The frames the encoder still held when the disk filled up.
        framesCounter -= quint32(std::min<qint64>(leftOut, framesCounter.load()));
        LeftOut += quint32(leftOut);
        if (!diskFull)
            indexRoomShort = writer->indexRoomShort();
        diskFull = true;
        if (error.isEmpty())
            error = fullText(indexRoomShort);
    }
    writer.reset();
    return closed;
}

bool video_encodeWMF::encode(unsigned char *, unsigned char *, unsigned char *, bool,
                             unsigned long *)
{
    return false;
}

bool video_encodeWMF::encode(QImage *image, bool keyFrame, unsigned long *written)
{
    // Whether the encoder is started is asked under takeFrame's lock, which stop takes too.
    if (!image)
        return false;
    return takeFrame(image, nullptr, nullptr, nullptr, keyFrame, written);
}

bool video_encodeWMF::encodeCaptured(QImage *image, double seconds)
{
    if (!image || !std::isfinite(seconds) || seconds < 0)
        return false;
    return takeFrame(image, nullptr, nullptr, nullptr, false, nullptr, framegrid::unitsOf(seconds));
}

bool video_encodeWMF::isInited()
{
    return writer != nullptr;
}

QString video_encodeWMF::lastError() const
{
    return error;
}

void video_encodeWMF::prepareSlot(QImage &image)
{
    // mirror() detaches, so the caller's pixels stay as they were.
    switch (mirror) {
    case 1: image.mirror(false, true); break;
    case 2: image.mirror(true, false); break;
    case 3: image.mirror(true, true); break;
    default: break;
    }
}

bool video_encodeWMF::baseencode(bool, unsigned long *written)
{
    if (!writer || slotImage.isNull())
        return false;
    if (quint32(slotImage.width()) != width || quint32(slotImage.height()) != height) {
        error = QStringLiteral("a frame does not have the recording's size");
        return false;
    }
    if (diskFull)
        return false;
    qint64 pts = -1;
    if (slotTime >= 0) {
        const qint64 tick = framegrid::tickOf(slotTime, fps);
        if (firstTick < 0)
            firstTick = tick;
        pts = tick - firstTick;
        // The writer would move it to the next free tick and every later frame with it: frames
        // coming faster than the file's rate would stretch the file's time.
        if (pts <= writer->lastPts()) {
            ++LeftOut;
            return false;
        }
    }
    if (keepFinishable && !roomToFinish()) {
        diskFull = true;
        return false;
    }
    const qint64 previousPts = writer->lastPts();
    QImage converted;
    const media::PixelLayout layout = layoutOf(slotImage, converted);
    const QImage &source = converted.isNull() ? slotImage : converted;
    // Key-frame requests do not steer this encoder: its GOP does.
    if (!writer->writeImage(source.constBits(), int(source.bytesPerLine()), layout, false, pts)) {
        error = QString::fromStdString(writer->lastError());
        writeFailed = true;
        return false;
    }
    if (writer->diskFull()) {
        indexRoomShort = writer->indexRoomShort();
        error = fullText(indexRoomShort);
        diskFull = true;
    }
    if (pts >= 0 && previousPts >= 0)
        MissingTicks += quint32(pts - previousPts - 1);
    const quint32 n = ++framesCounter;
    rtrtStart = (writer->lastPts() + 1) * kUnitsPerSecond / fps;
    bytesEncoded = quint64(writer->bytesWritten());
    const int modulo = ModuloLock.load();
    if (modulo > 0 && n % quint32(modulo) == 0) {
        getSizeDelta();
        if (written)
            *written = quint32(lastFileSize.load());
    }
    return true;
}

bool video_encodeWMF::roomToFinish()
{
    const qint64 free = writer->freeSpace();
    if (free < 0)
        return true; // no figure: the write itself will tell
    // The room kept is the index's, with an entry for every frame the encoder still holds back:
    // those that do not fit beside it at the end are left out by the writer, which keeps that room.
    const qint64 packets = writer->packetsWritten();
    const qint64 need = writer->indexReserve() + 32 * std::max<qint64>(0, writer->framesSubmitted() - packets);
    if (free >= need)
        return true;
    // A frame weighs the larger of the target and the mean so far.
    const qint64 frameBytes = std::max(targetFrameBytes, packets > 0 ? writer->bytesWritten() / packets : 0);
    indexRoomShort = free >= frameBytes;
    error = fullText(indexRoomShort) + QStringLiteral(" (%1 kB free, the index needs %2 kB)").arg(free >> 10).arg((need + 1023) >> 10);
    return false;
}

QString video_encodeWMF::fullText(bool indexRoomShort)
{
    return indexRoomShort ? QStringLiteral("not enough room left for the index")
                          : QStringLiteral("the disk holding the file is full");
}

qint64 video_encodeWMF::getSizeDelta()
{
    if (!writer)
        return 0;
    const qint64 size = writer->outputSize();
    if (size > lastFileSize)
        SizeDelta = size - lastFileSize;
    lastFileSize = size;
    return SizeDelta;
}

bool video_encodeWMF::updateStatistic(void *stats)
{
    if (!stats || !writer)
        return false;
    EncoderStatistics s;
    const quint64 n = get_framesCounter();
    const qint64 last = n ? qint64(n - 1) * kUnitsPerSecond / fps : 0;
    s.llLastTimestampReceived = s.llLastTimestampEncoded = s.llLastTimestampProcessed = last;
    s.qwNumSamplesReceived = n + get_THDropped() + get_LeftOut();
    s.qwNumSamplesEncoded = s.qwNumSamplesProcessed = n;
    s.qwByteCountProcessed = bytesEncoded.load();
    s.dwAverageSampleRateReceived = s.dwAverageSampleRateEncoded =
        s.dwAverageSampleRateProcessed = quint32(fps);
    *static_cast<EncoderStatistics *>(stats) = s;
    return true;
}

quint64 GetEncodingRate(unsigned int width, unsigned int height, double fps)
{
    const float a = float(width) / 3.0f * float(height);
    const float b = float(double(a) * fps);
    return quint64(b) / 10;
}

quint64 GetBestBitRate(unsigned int width, unsigned int height, double fps)
{
    const double a = double(width) * double(height) * fps * 4 * 0.07;
    const double b = std::min(a, 3355443200.0);
    return quint64(b) / 10;
}
