#pragma once
// The file encoder the camera plug-in records with: H.264 (libx264) in the container the file's
// extension names, or, for codec 1, Windows Media Video 8 in ASF (".wmv"): WMV3 has no encoder in
// the FFmpeg we ship. Sample n starts at n x 10^7 / fps units of 100 ns; frames given with their
// capture time go on their tick of the 1/fps grid of the camera's clock (framegrid.h), counted from
// the first one's, so that a file plays as long as it was recorded whatever rate the camera really
// delivered: a frame whose tick is already written is left out and counted (get_LeftOut), a tick
// no frame came for stays empty and is counted (get_MissingTicks). Images are RGB32
// (RGB24 when bitsPerPixel is 24) of the started size; mirror 1 writes them upside down, 2 left-
// right, 3 both, the caller's image untouched.
#include "ffmpeg_encode_parameters.h"
#include "handoverencode.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace media { class VideoWriter; }

// Our own statistics record, 112 bytes: the fields a sink writer reports, with what we know.
struct EncoderStatistics {
    quint32 cb = sizeof(EncoderStatistics);
    quint32 reserved = 0;
    qint64 llLastTimestampReceived = 0;
    qint64 llLastTimestampEncoded = 0;
    qint64 llLastTimestampProcessed = 0;
    qint64 llLastStreamTickReceived = 0;
    qint64 llLastSinkSampleRequest = 0;
    quint64 qwNumSamplesReceived = 0;
    quint64 qwNumSamplesEncoded = 0;
    quint64 qwNumSamplesProcessed = 0;
    quint64 qwNumStreamTicksReceived = 0;
    quint64 qwByteCountQueued = 0;
    quint64 qwByteCountProcessed = 0;
    quint32 dwNumOutstandingSinkSampleRequests = 0;
    quint32 dwAverageSampleRateReceived = 0;
    quint32 dwAverageSampleRateEncoded = 0;
    quint32 dwAverageSampleRateProcessed = 0;
};
static_assert(sizeof(EncoderStatistics) == 112);

class video_encodeWMF : public HandOverEncode
{
public:
    video_encodeWMF();
    ~video_encodeWMF() override;

    // ffmpeg is not needed (may be null); false for fps <= 0 or a file that cannot be written.
    bool start(ffmpegclass *ffmpeg, const char *fileName, int codec,
               ffmpeg_encode_parameters *params, bool threaded) override;
    bool stop() override;
    // Planes are not taken by this encoder: false, nothing written.
    bool encode(unsigned char *y, unsigned char *u, unsigned char *v, bool keyFrame,
                unsigned long *written) override;
    bool encode(QImage *image, bool keyFrame, unsigned long *written) override;
    // A frame captured at `seconds` on the camera's clock.
    bool encodeCaptured(QImage *image, double seconds);
    bool isInited() override;
    bool updateStatistic(void *stats);
    // Why the last start, frame or stop failed, in FFmpeg's words.
    QString lastError() const;
    // Frames taken that are not in the file: their time fell on a tick already written, or the
    // disk had no room left for them (known once stopped). get_framesCounter() counts the others.
    unsigned long get_LeftOut() const { return LeftOut.load(); }
    // Ticks of the file between its first and its last frame given with a capture time that hold
    // no frame: frames the file should hold and does not.
    unsigned long get_MissingTicks() const { return MissingTicks.load(); }
    // Set before start: a filling disk ends the recording with a file that plays. Frames are
    // refused once the free space would not take the file's index; frames that come out of the
    // encoder and do not fit beside the index are left out.
    void set_KeepFileFinishable(bool on) { keepFinishable = on; }
    // The disk is (almost) full: no frame is taken any more; lastError() says so after stop().
    bool get_DiskFull() const { return diskFull.load(); }
    // With get_DiskFull(): the disk could still take a frame, but not the index after it.
    bool get_IndexRoomShort() const { return indexRoomShort.load(); }
    // A frame could not be written: the file may not be finished; lastError() says why after stop().
    bool get_WriteFailed() const { return writeFailed.load(); }

    unsigned long get_THWriteSize() const { return quint32(lastFileSize.load()); }
    unsigned long get_SizeDelta() const { return quint32(SizeDelta.load()); }
    // The whole size at the last poll, for files beyond 4 GiB.
    qint64 get_FileSize() const { return lastFileSize.load(); }
    int get_ModuloLock() const { return ModuloLock.load(); }
    // 0 or less: the size is never polled.
    void set_ModuleLock(int frames) { ModuloLock.store(frames); }
    qint64 get_rtDuration() const { return rtDuration; }
    qint64 get_rtrtStart() const { return rtrtStart.load(); }

protected:
    void prepareSlot(QImage &image) override;
    bool acceptsPlanes() const override { return false; }

private:
    bool baseencode(bool keyFrame, unsigned long *written) override;
    qint64 getSizeDelta();
    bool roomToFinish();
    static QString fullText(bool indexRoomShort);

    std::unique_ptr<media::VideoWriter> writer;
    qint32 fps = 25;
    qint64 rtDuration = 0;
    std::atomic<qint64> rtrtStart{0};
    qint64 firstTick = -1; // writer thread
    std::atomic<int> ModuloLock{128};
    std::atomic<qint64> lastFileSize{0};
    std::atomic<qint64> SizeDelta{0};
    qint32 mirror = 0;
    quint32 width = 0;
    quint32 height = 0;
    std::atomic<quint64> bytesEncoded{0};
    std::atomic<quint32> LeftOut{0};
    std::atomic<quint32> MissingTicks{0};
    bool keepFinishable = false;
    qint64 targetFrameBytes = 0;
    std::atomic<bool> diskFull{false};
    std::atomic<bool> indexRoomShort{false};
    std::atomic<bool> writeFailed{false};
    QString error;
};

quint64 GetEncodingRate(unsigned int width, unsigned int height, double fps);
quint64 GetBestBitRate(unsigned int width, unsigned int height, double fps);
// Appends the H.264 encoders that run on hardware and open here; none: E_FAIL (0x80004005).
qint32 GetHardwareH264VideoEncoder(QStringList &names);
