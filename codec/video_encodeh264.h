#pragma once
// Writes H.264 packets encoded elsewhere (a hardware encoder, say) into the container the file
// name's extension names, without encoding. The third argument of encode is the packet's time in
// frame periods (negative: its index). A started muxer is finished by stop or its destructor.
// Codes: -6 no FFmpeg, -5 already started, -1 no container for the name, -2 no video stream,
// -3 the file cannot be opened, -4 the header cannot be written (by the first encode, as the
// header takes the stream's parameter sets from the first packet).
#include <QString>

#include <memory>

class ffmpegclass;
namespace media { class PacketMuxer; }

class video_encodeH264
{
public:
    video_encodeH264();
    explicit video_encodeH264(const QString &folder);
    ~video_encodeH264();
    video_encodeH264(const video_encodeH264 &) = delete;
    video_encodeH264 &operator=(const video_encodeH264 &) = delete;

    int start(const wchar_t *fileName, unsigned int width, unsigned int height,
              unsigned int gopSize, unsigned int fps, unsigned int bitRate);
    // The running total of bytes written, or a negative code (-1: not started).
    int encode(unsigned char *data, int size, qint64 time, bool keyFrame);
    int stop();
    QString lastError() const { return error; }

private:
    quint32 bytesWritten = 0;
    ffmpegclass *ffmpegRef = nullptr;
    std::unique_ptr<media::PacketMuxer> muxer;
    QString error;
};
