/*
 * Splits a JPEG into smaller complete JPEGs by copying bytes, without decoding anything. The
 * header is walked first for the sizes, sampling and restart interval, then the coded data is
 * searched for restart markers, and the pieces between them are shared out among the strips.
 * Whatever does not match the expected layout gives an empty result instead of a partial cut.
 */
#include "registry/photo/jpeg_strips.h"

#include <algorithm>

namespace {

int be16(const unsigned char* p)
{
    return (p[0] << 8) | p[1];
}

// Offsets count from the start of the picture. Every strip begins with the same header bytes, so
// heightAt is valid in the strips too.
struct Layout {
    qsizetype heightAt = 0; // offset of the frame's height
    qsizetype headerEnd = 0; // just past the SOS segment
    int width = 0;
    int height = 0;
    int mcuHeight = 0;
    int mcusPerRow = 0;
    int restartInterval = 0;
};

bool readLayout(const unsigned char* data, qsizetype size, Layout& layout)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    int components = 0, maxH = 1, maxV = 1;
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return false;
        const int marker = data[pos + 1];
        // Extra 0xFF bytes may pad the space before a marker; stepping by one finds the real code.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the 2 added for the end
        // and the minimum of 2.
        const int length = be16(data + pos + 2);
        const qsizetype end = pos + 2 + length;
        if (length < 2 || end > size)
            return false;
        if (marker == 0xC0 || marker == 0xC1) {
            if (length < 8)
                return false;
            layout.heightAt = pos + 5;
            layout.height = be16(data + pos + 5);
            layout.width = be16(data + pos + 7);
            components = data[pos + 9];
            if (length < 8 + 3 * components)
                return false;
            for (int c = 0; c < components; ++c) {
                // One byte holds both sampling factors, horizontal in the high half: 0x22 means 2
                // by 2, and an MCU of 16 x 16 pixels.
                maxH = std::max(maxH, data[pos + 11 + 3 * c] >> 4);
                maxV = std::max(maxV, data[pos + 11 + 3 * c] & 15);
            }
        } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return false; // progressive, lossless or arithmetic coding
        } else if (marker == 0xDD && length == 4) {
            layout.restartInterval = be16(data + pos + 4);
        } else if (marker == 0xDA) {
            // The scan must hold all the frame's components, or the rest of the picture would lie
            // in later scans.
            if (layout.heightAt == 0 || data[pos + 4] != components)
                return false;
            layout.headerEnd = end;
            break;
        }
        pos = end;
    }
    if (layout.headerEnd == 0 || layout.width == 0 || layout.height == 0 || layout.restartInterval == 0)
        return false;
    // A scan of one component has one block per MCU, whatever its sampling.
    const int mcuWidth = components == 1 ? 8 : 8 * maxH;
    layout.mcuHeight = components == 1 ? 8 : 8 * maxV;
    layout.mcusPerRow = (layout.width + mcuWidth - 1) / mcuWidth;
    // At 4000 pixels wide with 16-pixel MCUs a row has 250 MCUs: intervals of 250 or 500 pass, 300
    // would start in mid-row.
    return layout.restartInterval % layout.mcusPerRow == 0;
}

} // namespace

std::vector<JpegStrip> cutJpegIntoStrips(QByteArrayView bytes, int count)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    Layout layout;
    if (count < 2 || !readLayout(data, size, layout))
        return {};

    // Where each restart interval's coded data begins and ends.
    std::vector<qsizetype> starts{layout.headerEnd};
    std::vector<qsizetype> ends;
    qsizetype pos = layout.headerEnd;
    for (; pos + 1 < size; ++pos) {
        if (data[pos] != 0xFF)
            continue;
        const int next = data[pos + 1];
        // FF 00 is a data byte of 0xFF, not a marker. After FF FF the second byte is looked at
        // again, as it may begin a marker.
        if (next == 0x00 || next == 0xFF)
            continue;
        if (next >= 0xD0 && next <= 0xD7) {
            ends.push_back(pos);
            starts.push_back(pos + 2);
            ++pos;
            continue;
        }
        break; // EOI, or whatever ends the scan
    }
    ends.push_back(pos);

    // With 250 MCUs per row, an interval of 500 and MCUs 16 high, an interval covers 32 rows, and
    // a height of 3000 needs 94 intervals.
    const int rowsPerInterval = layout.restartInterval / layout.mcusPerRow * layout.mcuHeight;
    const int intervals = (layout.height + rowsPerInterval - 1) / rowsPerInterval;
    // A missing or surplus marker would shift all later rows, so the count must match exactly.
    if (int(starts.size()) != intervals || intervals < 2 * count)
        return {};

    std::vector<JpegStrip> strips;
    for (int s = 0; s < count; ++s) {
        // With 94 intervals and 4 strips, strip 1 owns intervals 23 to 46 and carries 22 to 47:
        // firstRow is 704, the owned rows are [736, 1504) and its patched height is 832.
        const int owned = intervals * s / count, ownedEnd = intervals * (s + 1) / count;
        const int from = std::max(0, owned - 1), to = std::min(intervals, ownedEnd + 1);
        JpegStrip strip;
        strip.firstRow = from * rowsPerInterval;
        strip.ownedFrom = owned * rowsPerInterval;
        strip.ownedTo = std::min(layout.height, ownedEnd * rowsPerInterval);
        const int height = std::min(layout.height, to * rowsPerInterval) - strip.firstRow;
        QByteArray& jpeg = strip.jpeg;
        jpeg.reserve(layout.headerEnd + (ends[size_t(to - 1)] - starts[size_t(from)]) + 2);
        jpeg.append(reinterpret_cast<const char*>(data), layout.headerEnd);
        jpeg[layout.heightAt] = char(height >> 8);
        jpeg[layout.heightAt + 1] = char(height & 0xFF);
        for (int k = from; k < to; ++k) {
            jpeg.append(reinterpret_cast<const char*>(data + starts[size_t(k)]), ends[size_t(k)] - starts[size_t(k)]);
            if (k + 1 < to) {
                jpeg.append(char(0xFF));
                // A decoder expects the markers to cycle from 0 to 7 starting at 0, so they count
                // from the strip's first interval.
                jpeg.append(char(0xD0 + (k - from) % 8));
            }
        }
        jpeg.append(char(0xFF));
        jpeg.append(char(0xD9));
        strips.push_back(std::move(strip));
    }
    return strips;
}
