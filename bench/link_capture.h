#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// Round trips read from a capture of the delayed link (tcpdump -w, classic
// pcap, Ethernet frames). A round trip is a run of bytes from the client
// followed by a run of bytes from the server on one TCP connection; packets
// without payload (bare ACKs) do not count.
namespace bench {

struct LinkPacket {
    qint64 atUs = 0; // wall clock, microseconds since the epoch
    quint16 clientPort = 0; // the connection
    bool fromServer = false;
    quint32 payload = 0;
    quint32 firstWord = 0; // of the payload: the operation, when the packet starts one
};

// Every TCP packet of the capture to or from `serverPort`.
QList<LinkPacket> readCapture(const QString& path, quint16 serverPort);

struct RoundTrips {
    int turns = 0; // summed over the connections
    int connections = 0; // that carried payload in the interval
};

// The round trips between two wall-clock instants.
RoundTrips roundTrips(const QList<LinkPacket>& packets, qint64 fromUs, qint64 toUs);

// The packets between two instants, one line each (direction, payload size,
// first operation), for looking into an action.
QString packetTrace(const QList<LinkPacket>& packets, qint64 fromUs, qint64 toUs);

// Now, on the clock tcpdump stamps packets with.
qint64 wallClockUs();

} // namespace bench
