/*
 * Relays loopback TCP connections to a server port, holding back what the client sends and passing
 * the server's answers on at once. The constructor opens a listener on a free port and starts one
 * thread. That thread polls the listener and the sockets of each pair, stamps client bytes with a
 * due time, queues them and sends them once due. The destructor wakes the thread through a pipe
 * and joins it before closing the descriptors they share.
 */
#include "server/delayed_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One client's connection and its own to the server.
struct Pair {
    int client = -1;
    int server = -1;
    std::deque<Chunk> toServer;
    bool open = true;

    Pair() = default;
    // A copy would close the same two descriptors a second time.
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair()
    {
        ::close(client);
        ::close(server);
    }
};

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Whole, or the pair is closed: the test's chunks are small.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the whole test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // Without this, Nagle's algorithm could hold small chunks back and add a wait of its own
        // to the chosen delay.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Reads what there is; false at the end of the stream or on an error.
bool readChunk(int fd, std::string& out)
{
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return n < 0 && errno == EINTR;
    out.assign(buffer, size_t(n));
    return true;
}

void sendDue(Pair& pair, Clock::time_point now)
{
    // Only the front is looked at, so bytes keep their order even if the delay drops: a chunk due
    // at 30 ms still waits behind one due at 100 ms.
    while (pair.open && !pair.toServer.empty() && pair.toServer.front().due <= now) {
        const std::string& bytes = pair.toServer.front().bytes;
        pair.open = writeAll(pair.server, bytes.data(), bytes.size());
        pair.toServer.pop_front();
    }
}

int pollTimeoutMs(const std::list<Pair>& pairs, Clock::time_point now)
{
    int timeout = 200;
    for (const Pair& pair : pairs) {
        if (pair.toServer.empty())
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pair.toServer.front().due - now);
        // The cast drops fractions, so 0.4 ms left gives 0; the added 1 makes poll sleep instead
        // of spinning until the chunk is due. 50 ms left gives 51, an overdue chunk 1.
        timeout = std::min(timeout, int(std::max<qint64>(0, left.count()) + 1));
    }
    return timeout;
}

} // namespace

DelayedLink::DelayedLink(quint16 serverPort)
    : serverPort_(serverPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free one; getsockname then writes the choice back into
    // address.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        // A constructor that throws gets no destructor call, so the listener is closed here. The
        // pipe comes last in the chain and needs no closing.
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("the delayed link cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

DelayedLink::~DelayedLink()
{
    const char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void DelayedLink::run()
{
    std::list<Pair> pairs;
    for (;;) {
        // Slots 0 and 1 are the stop pipe and the listener; pair k, from 0, has its client at 2 +
        // 2k and its server right after.
        std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), pollTimeoutMs(pairs, Clock::now())) < 0 && errno != EINTR)
            return;
        if (watched[0].revents)
            return;
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectTo(serverPort_) : -1;
            if (server >= 0) {
                pairs.emplace_back();
                pairs.back().client = client;
                pairs.back().server = server;
            } else if (client >= 0) {
                ::close(client);
            }
        }
        size_t index = 2;
        const Clock::time_point now = Clock::now();
        for (Pair& pair : pairs) {
            // With one older pair watched has 4 entries; a pair just accepted would start at index
            // 4 and has no poll result yet.
            if (index + 1 >= watched.size())
                break; // accepted in this round
            std::string chunk;
            if (watched[index].revents) {
                pair.open = pair.open && readChunk(pair.client, chunk);
                if (pair.open && !chunk.empty())
                    pair.toServer.push_back({now + std::chrono::milliseconds(delayMs_.load()), chunk});
            }
            if (watched[index + 1].revents) {
                pair.open = pair.open && readChunk(pair.server, chunk);
                if (pair.open && !chunk.empty())
                    pair.open = writeAll(pair.client, chunk.data(), chunk.size());
            }
            index += 2;
        }
        for (Pair& pair : pairs)
            sendDue(pair, Clock::now());
        // Removed only after the loops, as the slots above rely on the list's order; erasing a
        // pair closes both its sockets.
        pairs.remove_if([](const Pair& pair) { return !pair.open; });
    }
}
