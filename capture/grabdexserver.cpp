/*
 * Serves one live recording over HTTP while it is being written to its file. Set-up builds the
 * recorder, copies the parameters of its encoders and then starts a thread for the listening
 * socket. Encoded packets leave the encoder thread through a tap, which clones them, turns their
 * times into milliseconds and queues them to the server thread, where each streaming client has
 * its own muxer. The caller's thread reaches the running server through blocking queued calls, so
 * only the client count needs a lock. The recorder has to go before the server, because the tap
 * works with a bare server pointer.
 */
#include "grabdexserver.h"

#include "asfrecording.h"
#include "media/avhandles.h"
#include "grabdexasf.h"
#include "serverrequest.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <map>
#include <memory>

namespace {

// A client this far behind the live stream is dropped rather than buffered without end; small
// socket buffers keep the kernel from hiding the lag for long.
constexpr qint64 kLagLimit = 4 * 1024 * 1024;
// A client that takes no byte for this long while bytes wait for it has stalled.
constexpr qint64 kStallMs = 5000;
constexpr int kSocketBuffer = 128 * 1024;
constexpr int kClientIoBufferSize = 32 * 1024;
const AVRational kMillisecond{1, 1000};

// Looks for the terminator within capacity units and never reads past the field. A 64-unit field
// thus holds at most 63 units of text; with no terminator the result is false and out keeps its
// old value. A zero in the first unit gives an empty string and true.
bool fieldWideText(const unsigned short *field, size_t capacity, std::u16string *out)
{
    for (size_t i = 0; i < capacity; ++i)
        if (field[i] == 0) {
            out->assign(reinterpret_cast<const char16_t *>(field), i);
            return true;
        }
    return false;
}

// Lets a shared_ptr own a packet. The queued call holds a copy of the pointer, so the packet is
// freed when the last holder lets go, on whichever thread that happens.
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using SharedPacket = std::shared_ptr<AVPacket>;

} // namespace

// Held by a private class that other sources name, so of external linkage, under a name of its own.
namespace grabdexserver_clients {

// One HTTP client: its own non-seekable asf muxer over the socket, from a key frame on.
struct Client
{
    // Not owned here: the socket comes from the QTcpServer, and drop() hands it to deleteLater.
    QTcpSocket *socket = nullptr;
    // Request bytes gathered so far; a request may arrive in several pieces.
    QByteArray request;
    bool streaming = false;
    bool started = false;        // a key frame has been written
    // Subtracted from later packet times, so each client's stream starts at 0 however long the
    // recording has been running.
    int64_t base = 0;            // ms of the first key frame
    QElapsedTimer lastProgress;  // since the socket last took bytes
    media::OutputPtr format;
    AVIOContext *io = nullptr;

    ~Client()
    {
        if (io) {
            // The buffer is freed through io->buffer, not through the pointer first allocated,
            // because libavformat may have replaced it. avio_context_free does not free the buffer
            // itself.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        // The members are destroyed after this body, so the muxer context must not keep a pointer
        // to the freed I/O context.
        if (format)
            format->pb = nullptr;
    }

    // The muxer's output callback. QTcpSocket queues what it cannot send at once, so a slow client
    // does not block here; its backlog shows up in bytesToWrite(), which deliver() checks. A short
    // write is reported to the muxer as an I/O error.
    static int write(void *opaque, uint8_t *data, int size)
    {
        auto *self = static_cast<Client *>(opaque);
        if (!self->socket || self->socket->write(reinterpret_cast<const char *>(data), size) != size)
            return AVERROR(EIO);
        return size;
    }
};

} // namespace grabdexserver_clients
using grabdexserver_clients::Client;

// Lives on the server thread: the listening socket, the clients and their muxers.
class AsfHttpServer final : public QObject
{
public:
    // Takes ownership of the parameter sets; the destructor frees them. Their order gives the
    // stream indexes, video first.
    AsfHttpServer(std::vector<AVCodecParameters *> streams, int clientLimit)
        : m_streams(std::move(streams)), m_limit(clientLimit)
    {
    }
    ~AsfHttpServer() override
    {
        for (AVCodecParameters *p : m_streams)
            avcodec_parameters_free(&p);
    }

    bool listen(const QHostAddress &address, quint16 port)
    {
        // Created here rather than in the constructor because listen() runs on the server thread,
        // and a QObject has to live in the same thread as its parent.
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &AsfHttpServer::accept);
        return m_server->listen(address, port);
    }

    QString error() const { return m_server ? m_server->errorString() : QString(); }

    void shutdown()
    {
        if (m_server)
            m_server->close();
        for (auto &[socket, client] : m_clients)
            socket->abort();
        m_clients.clear();
    }

    void closeListening()
    {
        if (m_server)
            m_server->close();
    }

    void endStream()
    {
        for (auto &[socket, client] : m_clients)
            if (client->streaming && client->format) {
                av_write_trailer(client->format.get());
                avio_flush(client->io);
                socket->disconnectFromHost();
            }
    }

    // Called from the caller's thread, hence a locked copy of the number rather than a look at
    // m_clients, which the server thread changes.
    int clients() const
    {
        QMutexLocker guard(&m_countLock);
        return m_count;
    }

    // A packet of the recording, times in ms.
    void deliver(const SharedPacket &packet, int stream)
    {
        // The stream is tested too, because audio packets can carry the key flag as well, and a
        // picture can be decoded only from a video key frame on.
        const bool key = stream == 0 && (packet->flags & AV_PKT_FLAG_KEY);
        std::vector<QTcpSocket *> lagging;
        for (auto &[socket, client] : m_clients) {
            if (!client->streaming)
                continue;
            if (!client->started) {
                if (!key)
                    continue;
                client->started = true;
                client->base = packet->pts;
            }
            // Sound that belongs before the first key frame would get a negative time. With base
            // 12000, an audio packet at 11980 is skipped and one at 12023 goes out at 23.
            if (packet->pts < client->base)
                continue;
            // Each client needs its own packet, as the times differ per client; the clone shares
            // the encoded data by reference where the packet is reference-counted.
            AVPacket *copy = av_packet_clone(packet.get());
            copy->pts -= client->base;
            // Decoding time equals display time, which presumes that the encoders do not reorder
            // frames.
            copy->dts = copy->pts;
            copy->stream_index = stream;
            const int r = av_interleaved_write_frame(client->format.get(), copy);
            // The muxer has taken over the reference by now, also on failure; this frees the
            // emptied packet structure.
            av_packet_free(&copy);
            const qint64 waiting = socket->bytesToWrite();
            // Judged only when a packet arrives. At 1,500,000 bits per second the 4 MiB limit
            // stands for about 22 seconds of video. The stall test needs waiting bytes, so a
            // client that has taken everything is not counted as stalled.
            if (r < 0 || waiting > kLagLimit || (waiting > 0 && client->lastProgress.elapsed() > kStallMs))
                lagging.push_back(socket);
        }
        // Dropped after the loop, since drop() erases from the map that the loop walks.
        for (QTcpSocket *socket : lagging)
            drop(socket);
    }

private:
    void setCount()
    {
        QMutexLocker guard(&m_countLock);
        m_count = int(m_clients.size());
    }

    void accept()
    {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Connections that have not yet sent a request count too. With a limit of 0 every
            // connection is refused.
            if (int(m_clients.size()) >= m_limit) {
                socket->write("HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                continue;
            }
            socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBuffer);
            auto client = std::make_unique<Client>();
            client->socket = socket;
            client->lastProgress.start();
            // The pointer stays good when the unique_ptr moves into the map, as the Client itself
            // does not move. drop() cuts this connection before it destroys the Client.
            Client *raw = client.get();
            connect(socket, &QTcpSocket::bytesWritten, this, [raw] { raw->lastProgress.restart(); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
            m_clients.emplace(socket, std::move(client));
        }
        setCount();
    }

    void drop(QTcpSocket *socket)
    {
        // A socket that has already been dropped is no longer in the map, so a second call does
        // nothing.
        auto it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        // Must come before abort(), which emits disconnected and would enter drop() again.
        socket->disconnect(this);
        socket->abort();
        // Deferred because drop() can be running inside one of this socket's own signals.
        socket->deleteLater();
        m_clients.erase(it);
        setCount();
    }

    void readRequest(QTcpSocket *socket)
    {
        auto it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        Client &client = *it->second;
        if (client.streaming) {
            // Input after the request is read and thrown away so that it does not pile up in the
            // socket.
            socket->readAll();
            return;
        }
        // Reads at most one byte beyond the limit, so the stored request cannot grow past limit +
        // 1 bytes however much the client sends.
        client.request += socket->read(ServerRequest::limit + 1 - client.request.size());
        switch (ServerRequest::judge(client.request)) {
        case ServerRequest::Verdict::Incomplete:
            return;
        case ServerRequest::Verdict::TooLong:
            drop(socket);
            return;
        case ServerRequest::Verdict::NotGet:
            socket->write("HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        case ServerRequest::Verdict::Get:
            // Whatever the path, the answer is the live stream.
            if (!startStream(client))
                drop(socket);
            return;
        }
    }

    // Expects a client that is not streaming yet. On false the caller drops the client, whose
    // destructor frees whatever was set up by then.
    bool startStream(Client &client)
    {
        AVFormatContext *raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr) < 0 || !raw)
            return false;
        client.format.reset(raw);
        auto *buffer = static_cast<uint8_t *>(av_malloc(kClientIoBufferSize));
        // The context keeps the address of client for the write callback, so a Client must stay at
        // one address for as long as its muxer lives.
        client.io = avio_alloc_context(buffer, kClientIoBufferSize, 1, &client, nullptr, Client::write, nullptr);
        if (!client.io) {
            av_free(buffer);
            return false;
        }
        // Tells the muxer that it cannot go back to fill in header fields, as it would in a file.
        client.io->seekable = 0;
        raw->pb = client.io;
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        for (AVCodecParameters *p : m_streams) {
            AVStream *s = avformat_new_stream(raw, nullptr);
            if (!s || avcodec_parameters_copy(s->codecpar, p) < 0)
                return false;
            // The asf muxer counts in milliseconds, which is why deliver() passes times on without
            // rescaling.
            s->time_base = kMillisecond;
        }
        // Written straight to the socket before the muxer puts out its first byte, so the HTTP
        // header precedes the ASF header. No length is given; the closing of the connection marks
        // the end of the stream.
        client.socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\nCache-Control: no-cache\r\n"
                             "Connection: close\r\n\r\n");
        if (avformat_write_header(raw, nullptr) < 0)
            return false;
        avio_flush(client.io);
        // Set last: until then deliver() passes this client over.
        client.streaming = true;
        return true;
    }

    std::vector<AVCodecParameters *> m_streams;
    int m_limit;
    QTcpServer *m_server = nullptr;
    std::map<QTcpSocket *, std::unique_ptr<Client>> m_clients;
    mutable QMutex m_countLock;
    int m_count = 0;
};

// Where the encoder thread sends packets; the server is set once it listens, before Run.
struct PacketRelay
{
    AsfHttpServer *server = nullptr;
    AVRational video{1, 15};
    AVRational audio{1, 44100};
};

struct GrabdexSERVERPrivate
{
    std::u16string videoNames;
    std::u16string audioNames;
    QString bindAddress;
    int clientLimit = 4;
    std::string error;
    std::unique_ptr<Grabdex_ASF> recorder;
    std::shared_ptr<PacketRelay> relay;
    QThread *thread = nullptr;
    AsfHttpServer *server = nullptr;

    // Shuts the clients down on the server thread, then ends its event loop. Only after wait() may
    // the server be deleted from this thread. Does nothing without a server, and must not be
    // called on the server thread, where the blocking call would wait for itself.
    void stopServer()
    {
        if (!server)
            return;
        QMetaObject::invokeMethod(server, [s = server] { s->shutdown(); }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete server;
        server = nullptr;
        delete thread;
        thread = nullptr;
    }

    void release()
    {
        // The recording stops first, so no packet is on its way to the server any more.
        recorder.reset();
        stopServer();
        relay.reset();
    }
};

Grabdex_SERVER::Grabdex_SERVER() : d(std::make_unique<GrabdexSERVERPrivate>()) {}

Grabdex_SERVER::~Grabdex_SERVER()
{
    d->release();
}

// Builds everything in local variables and stores the recorder in d only at the end, so after a
// failure Run() and Stop() return -1. Any earlier recording and server are closed first, even when
// the new parameters are refused.
long Grabdex_SERVER::OnInitGrabdex_SERVER(_SERVER_PARAMETERS_ *parameters)
{
    d->release();
    d->error.clear();
    if (!parameters)
        return E_POINTER;
    std::u16string video, audio, file;
    if (!fieldWideText(parameters->videoDevice, 64, &video) || !fieldWideText(parameters->audioDevice, 64, &audio)
        || !fieldWideText(parameters->outputFile, 64, &file)) {
        d->error = "a device name or the output path is longer than its field";
        return E_INVALIDARG;
    }
    // Appended, not replaced: "A" followed by "B" in a later set-up reads "AB". Only
    // OnCloseGrabdex_SERVER empties the names.
    d->videoNames += video;
    d->audioNames += audio;
    const QHostAddress address = d->bindAddress.isEmpty() ? QHostAddress(QHostAddress::LocalHost)
                                                          : QHostAddress(d->bindAddress);
    const uint32_t port = parameters->port ? parameters->port : 8080;
    // A bind address has to be numeric; a host name gives a null QHostAddress and is refused here.
    // Port 0 has already become 8080.
    if (address.isNull() || port > 65535) {
        d->error = "the address or the port cannot be used";
        return E_INVALIDARG;
    }

    auto recorder = std::make_unique<Grabdex_ASF>();
    _ASF_PARAMETERS_ settings;
    settings.recordSound = audio.empty() ? 0 : 1;
    recorder->setASFparameters(nullptr, &settings, 0);
    _MAIN_PARAMETERS_ main;
    std::copy(std::begin(parameters->videoDevice), std::end(parameters->videoDevice), main.videoDevice);
    std::copy(std::begin(parameters->audioDevice), std::end(parameters->audioDevice), main.audioDevice);
    // At most 63 units go into a zeroed field of 256, so the path stays terminated.
    std::copy(file.begin(), file.end(), main.outputFile);
    auto relay = std::make_shared<PacketRelay>();
    // Runs on the encoder thread. The lambda shares ownership of the relay, which therefore lives
    // as long as the recorder may call it.
    recorder->setPacketTap([relay](const AVPacket *packet, int stream) {
        AsfHttpServer *server = relay->server;
        if (!server)
            return;
        SharedPacket copy(av_packet_clone(packet), PacketFree{});
        if (!copy)
            return;
        // From the encoder's time base to milliseconds: at 1/15 a time of 30 becomes 2000, at
        // 1/44100 a time of 2048 becomes 46.
        av_packet_rescale_ts(copy.get(), stream == 0 ? relay->video : relay->audio, kMillisecond);
        // Queued, so the encoder never waits for a client's socket; the calls run in the order in
        // which they were posted.
        QMetaObject::invokeMethod(server, [server, copy, stream] { server->deliver(copy, stream); },
                                  Qt::QueuedConnection);
    });
    const long hr = recorder->OnInitGrabdex_ASF(nullptr, &main);
    if (hr != S_OK) {
        d->error = recorder->stopReason();
        return hr;
    }

    std::vector<AVCodecParameters *> streams;
    const AsfRecording *recording = recorder->recording();
    for (const AVCodecContext *codec : {recording->videoCodec(), recording->audioCodec()}) {
        if (!codec)
            continue;
        AVCodecParameters *p = avcodec_parameters_alloc();
        if (!p || avcodec_parameters_from_context(p, codec) < 0) {
            // Frees this set and those already made, as no server owns them yet.
            avcodec_parameters_free(&p);
            for (AVCodecParameters *made : streams)
                avcodec_parameters_free(&made);
            d->error = "no memory for the streams' parameters";
            return E_OUTOFMEMORY;
        }
        streams.push_back(p);
    }
    relay->video = recording->videoCodec()->time_base;
    if (recording->audioCodec())
        relay->audio = recording->audioCodec()->time_base;

    d->thread = new QThread;
    d->thread->setObjectName("asf server");
    d->server = new AsfHttpServer(std::move(streams), d->clientLimit);
    d->server->moveToThread(d->thread);
    d->thread->start();
    bool listening = false;
    QString why;
    // Capturing locals by reference works because the caller is blocked until the lambda has
    // finished.
    QMetaObject::invokeMethod(d->server, [&, s = d->server] {
        listening = s->listen(address, quint16(port));
        why = s->error();
    }, Qt::BlockingQueuedConnection);
    if (!listening) {
        d->error = "the port " + std::to_string(port) + " cannot be opened: " + why.toStdString();
        recorder.reset();
        d->stopServer();
        return E_FAIL;
    }
    const QString url = QStringLiteral("http://%1:%2/").arg(address.toString()).arg(port);
    // Copies at most 255 units plus the terminator, so hostURL must have room for 256.
    const size_t n = std::min<size_t>(size_t(url.size()), 255);
    std::copy_n(reinterpret_cast<const unsigned short *>(url.utf16()), n, parameters->hostURL);
    parameters->hostURL[n] = 0;
    // From here on the tap forwards packets; before this it returns at once.
    relay->server = d->server;
    d->relay = relay;
    d->recorder = std::move(recorder);
    return S_OK;
}

long Grabdex_SERVER::Run() { return d->recorder ? d->recorder->Run() : -1; }
long Grabdex_SERVER::Stop()
{
    if (!d->recorder)
        return -1;
    const long hr = d->recorder->Stop();
    // Packets already queued reach the clients first; then their streams end.
    if (d->server)
        QMetaObject::invokeMethod(d->server, [s = d->server] { s->endStream(); }, Qt::BlockingQueuedConnection);
    return hr;
}
long Grabdex_SERVER::Pause() { return Stop(); }
bool Grabdex_SERVER::IsGraphRunning() { return d->recorder && d->recorder->IsGraphRunning(); }

// Replacing the private state also resets the bind address and client limit, which must be set
// again before the next set-up.
void Grabdex_SERVER::OnCloseGrabdex_SERVER()
{
    d->release();
    // The old state goes before the new one is made.
    d.reset();
    d = std::make_unique<GrabdexSERVERPrivate>();
}

void Grabdex_SERVER::setBindAddress(const std::string &address) { d->bindAddress = QString::fromStdString(address); }
// Takes effect at the next set-up, because the server copies the limit when it is made. Negative
// values become 0.
void Grabdex_SERVER::setClientLimit(int clients) { d->clientLimit = std::max(0, clients); }
int Grabdex_SERVER::clientCount() const { return d->server ? d->server->clients() : 0; }
std::u16string Grabdex_SERVER::videoDeviceNames() const { return d->videoNames; }
std::u16string Grabdex_SERVER::audioDeviceNames() const { return d->audioNames; }
std::string Grabdex_SERVER::lastError() const { return d->error; }

// Only stops new connections: present clients and the recording carry on. The port opens again
// with the next set-up. Returns -1 when there is no server.
long Grabdex_SERVER::DestroyGraph(unsigned short *)
{
    if (!d->server)
        return -1;
    QMetaObject::invokeMethod(d->server, [s = d->server] { s->closeListening(); }, Qt::BlockingQueuedConnection);
    return 0;
}
