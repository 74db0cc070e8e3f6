#pragma once
// The encoder settings record: the camera plug-in fills it, every encoder's start reads it.
// One declaration for both sides; the plug-in keeps it beside its embedded encoder, so its
// layout is part of the interface.
#include <QtGlobal>

struct ffmpeg_encode_parameters {
    quint64 bitRate = 0;      // bit/s
    quint32 width = 1920;
    quint32 height = 1080;
    quint32 bitsPerPixel = 32; // 24: RGB24 input, anything else RGB32
    qint32 fps = 25;          // must not be 0: start refuses it
    qint32 mirror = 0;        // 0 none, 1 upside down, 2 left-right, 3 both; above 3 none
    quint32 profile = 77;     // H.264: 66 baseline, 77 main, 100 high
    qint32 threadCount = 0;   // encoder threads when positive
    quint32 reserved1 = 0;
    quint32 reserved2 = 0;
    quint32 gopSize = 50;     // key-frame distance in frames
    quint32 maxBFrames = 1;
    quint32 reserved3 = 1;
    double qcompress = 0.6;
    quint32 reserved4 = 16;
    quint32 reserved5 = 4;
    quint32 qmin = 10;
    quint32 qmax = 51;
};
