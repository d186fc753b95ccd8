#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

// A TCP forwarder on a free loopback port in front of a server's port. Each
// chunk that a client sends is held for the delay before it goes on to the
// server, so every round trip takes that much longer, as over a slow link.
// The answers pass at once. Its one thread is joined when it goes.
class DelayedLink {
public:
    // Throws std::runtime_error when it cannot listen.
    explicit DelayedLink(quint16 serverPort);
    ~DelayedLink();
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    quint16 port() const { return port_; }
    // For chunks read from now on; 0 passes them at once.
    void setDelay(std::chrono::milliseconds delay) { delayMs_ = int(delay.count()); }

private:
    void run();

    quint16 serverPort_;
    quint16 port_ = 0;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<int> delayMs_{0};
    std::thread thread_;
};
