#pragma once

#include "grabdextypes.h"

#include <cstdint>
#include <memory>
#include <string>

struct GrabdexSERVERPrivate;

// A live recording served over HTTP. Wide fields are UTF-16, NUL-terminated; the server reads
// nothing after `port` but the added fields at the end.
struct _SERVER_PARAMETERS_
{
    uint32_t size = sizeof(_SERVER_PARAMETERS_);
    unsigned short videoDevice[64] = {};
    unsigned short audioDevice[64] = {};
    unsigned short outputFile[64] = {};
    unsigned short hostURL[256] = {};     // out: "http://<host>:<port>/"
    unsigned short profileText[256] = {}; // not read
    uint32_t profileIndex = 0;            // not read: there are no stored profiles
    uint32_t useSystemProfile = 0;        // not read
    uint32_t port = 0;                    // 0: 8080
};

// Records `outputFile` like the ASF recorder and serves the same stream to HTTP clients: every
// GET gets "200 OK", video/x-ms-asf and an ASF stream of its own starting at the next key frame
// with times from 0. The listening socket runs on a thread of its own. By default it listens on
// loopback only, for at most four clients; requests are bounded and a client that cannot keep up
// is dropped. The request's path is never used.
class Grabdex_SERVER
{
public:
    Grabdex_SERVER();
    virtual ~Grabdex_SERVER();
    Grabdex_SERVER(const Grabdex_SERVER &) = delete;
    Grabdex_SERVER &operator=(const Grabdex_SERVER &) = delete;

    // 0 when recording and server stand (stopped); -1 without devices; a failure code else
    // (busy port, unwritable file, path too long).
    long OnInitGrabdex_SERVER(_SERVER_PARAMETERS_ *parameters);
    long Run();
    long Stop();
    long Pause();
    bool IsGraphRunning();
    void OnCloseGrabdex_SERVER();

    // Take effect at the next OnInitGrabdex_SERVER. An empty address means loopback.
    void setBindAddress(const std::string &address);
    void setClientLimit(int clients);
    int clientCount() const;
    // Device names of every set-up since the last close, appended ("names twice").
    std::u16string videoDeviceNames() const;
    std::u16string audioDeviceNames() const;
    std::string lastError() const;

protected:
    long DestroyGraph(unsigned short *reserved);

private:
    std::unique_ptr<GrabdexSERVERPrivate> d;
};
