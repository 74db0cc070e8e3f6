/*
 * Passes ready-made H.264 packets to a media::PacketMuxer and keeps a byte total and the last
 * error text. An FFmpeg instance must be held before start succeeds; encode then works until stop
 * finishes the file.
 */
#include "video_encodeh264.h"

#include "ffmpegclass.h"
#include "media/packetmuxer.h"

// Leaves ffmpegRef null, so start on such an object returns -6.
video_encodeH264::video_encodeH264()
    : muxer(std::make_unique<media::PacketMuxer>())
{
}

video_encodeH264::video_encodeH264(const QString &folder)
    : video_encodeH264()
{
    ffmpegclass_getInstance(folder, &ffmpegRef);
}

video_encodeH264::~video_encodeH264()
{
    // Finishes the file while the FFmpeg instance is still held.
    stop();
    ffmpegclass_ungetInstance(ffmpegRef);
}

int video_encodeH264::start(const wchar_t *fileName, unsigned int width, unsigned int height,
                            unsigned int gopSize, unsigned int fps, unsigned int bitRate)
{
    if (!ffmpegRef)
        return -6;
    // A running file is left untouched; the caller must stop it first.
    if (muxer->isStarted())
        return media::PacketMuxer::AlreadyStarted;
    if (!fileName)
        return media::PacketMuxer::NoContainer;
    const std::string path = QString::fromWCharArray(fileName).toStdString();
    const int r = muxer->start(path, int(width), int(height), int(gopSize), int(fps),
                               qint64(bitRate));
    error = QString::fromStdString(muxer->lastError());
    // Reset only on success, so a failed start keeps the previous total.
    if (r == 0)
        bytesWritten = 0;
    return r;
}

int video_encodeH264::encode(unsigned char *data, int size, qint64 time, bool keyFrame)
{
    if (!muxer->isStarted())
        return -1;
    const int r = muxer->write(data, size, time, keyFrame);
    if (r < 0) {
        error = QString::fromStdString(muxer->lastError());
        return r;
    }
    // Refused packets have returned above and do not count.
    bytesWritten += quint32(size);
    return int(bytesWritten);
}

int video_encodeH264::stop()
{
    const int r = muxer->stop();
    if (r < 0)
        error = QString::fromStdString(muxer->lastError());
    return r < 0 ? r : 0;
}
