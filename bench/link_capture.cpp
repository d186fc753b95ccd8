/*
 * Turns a pcap file into the TCP packets of one server port, then counts or prints the exchanges
 * in a span of time. readCapture walks the file once and keeps direction, client port, payload
 * size and first word of each packet. roundTrips and packetTrace read that list in capture order
 * and take their limits in microseconds since the epoch, the clock that wallClockUs reads and the
 * packets are stamped with.
 */
#include "bench/link_capture.h"

#include <QFile>
#include <QHash>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// The first word of a pcap file tells whether its time fractions are microseconds or nanoseconds.
// A file of the other byte order matches neither and is refused.
constexpr quint32 kMagicMicro = 0xa1b2c3d4;
constexpr quint32 kMagicNano = 0xa1b23c4d;
constexpr quint32 kEthernet = 1;

// Network fields have the high byte first: 0x0B 0xEA reads as 3050. The caller makes sure that
// both bytes are there.
quint16 big16(const unsigned char* p)
{
    return quint16(p[0] << 8 | p[1]);
}

} // namespace

qint64 wallClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QList<LinkPacket> readCapture(const QString& path, quint16 serverPort)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the capture " + path.toStdString());
    // A std::string: GCC takes QByteArray's shared empty buffer for the data
    // and warns of reads past it.
    const std::string bytes = file.readAll().toStdString();
    const qsizetype size = qsizetype(bytes.size());
    // The file header takes 24 bytes, with the magic at offset 0 and the link type at offset 20.
    if (size < 24)
        throw std::runtime_error("the capture has no header");
    quint32 magic, linkType;
    std::memcpy(&magic, bytes.data(), 4);
    std::memcpy(&linkType, bytes.data() + 20, 4);
    // tcpdump writes in the machine's own byte order.
    if ((magic != kMagicMicro && magic != kMagicNano) || linkType != kEthernet)
        throw std::runtime_error("the capture is not a pcap of Ethernet frames");
    const qint64 fractionPerUs = magic == kMagicNano ? 1000 : 1;
    QList<LinkPacket> packets;
    qsizetype at = 24;
    while (at + 16 <= size) {
        quint32 seconds, fraction, captured, original;
        std::memcpy(&seconds, bytes.data() + at, 4);
        std::memcpy(&fraction, bytes.data() + at + 4, 4);
        std::memcpy(&captured, bytes.data() + at + 8, 4);
        std::memcpy(&original, bytes.data() + at + 12, 4);
        at += 16;
        if (at + qsizetype(captured) > size)
            break; // the last packet, cut by a capture still running
        const auto* frame = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        // Moves on before any of the checks below, so each `continue` lands on the next packet's
        // header.
        at += captured;
        // Ethernet, IPv4, TCP: enough of the headers to find the payload.
        if (captured < 14 + 20 || big16(frame + 12) != 0x0800)
            continue;
        const unsigned char* ip = frame + 14;
        // The low half of the byte counts words of four bytes: 0x45 gives 20. Options make the
        // header longer, so the TCP header is found from this and not at a fixed place.
        const unsigned ipHeader = (ip[0] & 0x0f) * 4u;
        if (ip[9] != 6 || captured < 14 + ipHeader + 20)
            continue;
        const unsigned char* tcp = ip + ipHeader;
        const unsigned tcpHeader = (tcp[12] >> 4) * 4u;
        const quint16 source = big16(tcp), target = big16(tcp + 2);
        if (source != serverPort && target != serverPort)
            continue;
        const unsigned total = big16(ip + 2);
        LinkPacket packet;
        packet.atUs = qint64(seconds) * 1000000 + qint64(fraction) / fractionPerUs;
        packet.fromServer = source == serverPort;
        packet.clientPort = packet.fromServer ? target : source;
        // Worked out from the IP total length, because Ethernet pads short frames and a capture
        // may cut long ones. A bare acknowledgement with a total of 40 and two headers of 20 has a
        // payload of 0, even in a frame of 60 bytes.
        packet.payload = total > ipHeader + tcpHeader ? total - ipHeader - tcpHeader : 0;
        // The payload may be longer than what was captured, so both are checked before its first
        // four bytes are read.
        if (packet.payload >= 4 && captured >= 14 + ipHeader + tcpHeader + 4) {
            const unsigned char* data = tcp + tcpHeader;
            packet.firstWord = quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3];
        }
        packets << packet;
    }
    return packets;
}

// A turn is a client's payload followed by the server's, however many packets either side takes:
// client, client, server, server, client, server makes 2. Packets without payload are passed over,
// so acknowledgements do not count as answers. Both time limits are inclusive.
RoundTrips roundTrips(const QList<LinkPacket>& packets, qint64 fromUs, qint64 toUs)
{
    // Per connection: did the client speak last, waiting for an answer?
    QHash<quint16, bool> awaiting;
    RoundTrips trips;
    for (const LinkPacket& packet : packets) {
        if (packet.atUs < fromUs || packet.atUs > toUs || packet.payload == 0)
            continue;
        // Asked before the lookup below, which adds the port. A new entry starts as false, so
        // server data whose request lies before the span makes no turn.
        if (!awaiting.contains(packet.clientPort))
            ++trips.connections;
        bool& waiting = awaiting[packet.clientPort];
        if (!packet.fromServer) {
            waiting = true;
        } else if (waiting) {
            ++trips.turns;
            waiting = false;
        }
    }
    return trips;
}

QString packetTrace(const QList<LinkPacket>& packets, qint64 fromUs, qint64 toUs)
{
    // Each connection by the order it first speaks in: c1, c2, ...
    QHash<quint16, int> connection;
    QString trace;
    for (const LinkPacket& packet : packets) {
        if (packet.atUs < fromUs || packet.atUs > toUs || packet.payload == 0)
            continue;
        // The size is read before the new port goes in, so the first connection gets 1. The filter
        // above is that of roundTrips, so the trace shows the packets behind its count.
        const int number = connection.contains(packet.clientPort)
                               ? connection.value(packet.clientPort)
                               : connection.insert(packet.clientPort, int(connection.size()) + 1).value();
        // Times are milliseconds from the start of the span: 1500 µs after fromUs prints as 1.5.
        trace += QStringLiteral("  %1 c%2 %3 %4 bytes, op %5\n")
                     .arg(double(packet.atUs - fromUs) / 1000, 8, 'f', 1)
                     .arg(number)
                     .arg(packet.fromServer ? QStringLiteral("<-") : QStringLiteral("->"))
                     .arg(packet.payload, 6)
                     .arg(packet.firstWord);
    }
    return trace;
}

} // namespace bench
