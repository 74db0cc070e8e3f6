// A load generator that counts whole answers, for bench_streamserver: CONNECTIONS connections to
// 127.0.0.1:PORT, each sending "GET /" with "Connection: close", reading the answer to its end
// and opening the next one, for SECONDS seconds on THREADS threads (epoll, non-blocking sockets).
// An answer is whole when its status is 200, the part's Content-Length equals the bytes after the
// part header, and the JPEG ends with its end-of-image marker. The bytes are read into one
// buffer per thread and dropped; only the start of an answer (its headers) and its last two bytes
// are kept, so counting costs no more than reading. Answers still open at the end are not
// counted. Prints "bodies N broken M seconds S cpu C wait W": C is the processor time the client
// used (user and system), W the time its threads waited, ready, for a core, so that the caller can
// tell whether the client or the server was the limit.
// Usage: bodycounter PORT CONNECTIONS SECONDS [THREADS]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kHeadBytes = 1024;   // kept from the start of an answer: both headers fit

struct Tally
{
    long long whole = 0, broken = 0;
    double waited = 0;   // seconds the thread was ready to run but had no core
};

// The seconds the calling thread has waited, ready, for a core (the scheduler's own count).
double waitedForCore()
{
    FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? double(waiting) / 1e9 : 0;
}

struct Connection
{
    int fd = -1;
    size_t sent = 0;
    std::string head;
    long long bytes = 0;
    unsigned char last[2] = {0, 0};
};

bool wholeAnswer(const Connection &c)
{
    const std::string_view head(c.head);
    if (head.size() < 12)
        return false;
    if (head.compare(0, 9, "HTTP/1.1 ") != 0 && head.compare(0, 9, "HTTP/1.0 ") != 0)
        return false;
    if (head.compare(9, 3, "200") != 0)
        return false;
    const size_t httpEnd = head.find("\r\n\r\n");
    if (httpEnd == std::string_view::npos)
        return false;
    const size_t partStart = httpEnd + 4;
    const size_t partEnd = head.find("\r\n\r\n", partStart);
    if (partEnd == std::string_view::npos)
        return false;
    const std::string_view part = head.substr(partStart, partEnd - partStart);
    const size_t field = part.find("Content-Length: ");
    if (field == std::string_view::npos)
        return false;
    const long long length = std::atoll(std::string(part.substr(field + 16)).c_str());
    const long long body = c.bytes - static_cast<long long>(partEnd + 4);
    return length > 0 && body == length && c.last[0] == 0xFF && c.last[1] == 0xD9;
}

class Worker
{
public:
    Worker(int port, int connections, Clock::time_point end) : m_end(end), m_connections(size_t(connections))
    {
        m_address.sin_family = AF_INET;
        m_address.sin_port = htons(uint16_t(port));
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    }

    Tally run()
    {
        m_epoll = epoll_create1(0);
        if (m_epoll < 0)
            return m_tally;
        std::vector<epoll_event> events(m_connections.size());
        std::vector<char> buffer(size_t(256) * 1024);
        while (Clock::now() < m_end) {
            for (Connection &c : m_connections)
                if (c.fd < 0)
                    open(c);
            const int n = epoll_wait(m_epoll, events.data(), int(events.size()), 10);
            for (int i = 0; i < n && Clock::now() < m_end; ++i) {
                Connection &c = m_connections[events[i].data.u64];
                if (c.sent < m_request.size())
                    send(c, events[i].events);
                else
                    receive(c, buffer);
            }
        }
        for (Connection &c : m_connections)
            if (c.fd >= 0)
                close(c.fd);
        close(m_epoll);
        m_tally.waited = waitedForCore();
        return m_tally;
    }

private:
    void open(Connection &c)
    {
        c = Connection{};
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0) {
            ++m_tally.broken;
            return;
        }
        const int on = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (connect(c.fd, reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address) < 0 && errno != EINPROGRESS) {
            ++m_tally.broken;   // opened again on the next round, not at once
            close(c.fd);
            c.fd = -1;
            return;
        }
        epoll_event e{};
        e.events = EPOLLOUT;
        e.data.u64 = uint64_t(&c - m_connections.data());
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &e);
    }

    void restart(Connection &c, bool whole)
    {
        ++(whole ? m_tally.whole : m_tally.broken);
        close(c.fd);   // leaves the epoll set with it
        open(c);
    }

    void send(Connection &c, uint32_t events)
    {
        if (events & (EPOLLERR | EPOLLHUP)) {
            restart(c, false);
            return;
        }
        const ssize_t n = ::send(c.fd, m_request.data() + c.sent, m_request.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN)
                restart(c, false);
            return;
        }
        c.sent += size_t(n);
        if (c.sent == m_request.size()) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = uint64_t(&c - m_connections.data());
            epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &e);
        }
    }

    void receive(Connection &c, std::vector<char> &buffer)
    {
        for (;;) {
            const ssize_t n = recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n > 0) {
                if (c.head.size() < kHeadBytes)
                    c.head.append(buffer.data(), std::min(size_t(n), kHeadBytes - c.head.size()));
                if (n >= 2) {
                    c.last[0] = static_cast<unsigned char>(buffer[size_t(n) - 2]);
                    c.last[1] = static_cast<unsigned char>(buffer[size_t(n) - 1]);
                } else {
                    c.last[0] = c.last[1];
                    c.last[1] = static_cast<unsigned char>(buffer[0]);
                }
                c.bytes += n;
                continue;
            }
            if (n == 0) {
                restart(c, wholeAnswer(c));
                return;
            }
            if (errno == EAGAIN || errno == EINTR)
                return;
            restart(c, false);
            return;
        }
    }

    Clock::time_point m_end;
    std::vector<Connection> m_connections;
    sockaddr_in m_address{};
    std::string m_request;
    int m_epoll = -1;
    Tally m_tally;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PORT CONNECTIONS SECONDS [THREADS]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]), connections = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int threads = argc > 4 ? std::atoi(argv[4]) : 2;
    if (port <= 0 || port > 65535 || connections < 1 || seconds <= 0 || threads < 1 || threads > connections) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<Tally> tallies(static_cast<size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        const int share = connections / threads + (t < connections % threads ? 1 : 0);
        running.emplace_back([&, t, share] { tallies[size_t(t)] = Worker(port, share, end).run(); });
    }
    for (std::thread &t : running)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Tally total;
    for (const Tally &t : tallies) {
        total.whole += t.whole;
        total.broken += t.broken;
        total.waited += t.waited;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("bodies %lld broken %lld seconds %.3f cpu %.3f wait %.3f\n", total.whole, total.broken, elapsed, cpu,
                total.waited);
    return 0;
}
