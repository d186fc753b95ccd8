#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// A baseline JPEG whose restart markers fall at the starts of MCU rows cut
// into strips that decode on their own: each strip is the picture's header,
// its height patched, and the coded data of some restart intervals, the
// markers numbered again from 0. Huffman decoding runs through the whole
// picture in order otherwise, so this is what lets a large photo decode on
// several cores.
struct JpegStrip {
    QByteArray jpeg;
    int firstRow = 0; // picture rows of the whole picture, at full scale
    int ownedFrom = 0; // the rows this strip gives the picture, [ownedFrom, ownedTo)
    int ownedTo = 0;
};

// Cuts `bytes` into up to `count` strips, each decoded with one restart
// interval more above and below it than it gives the picture (the chroma
// upsampling looks at the neighbouring rows), so the joined rows are the
// picture's own. Empty when the picture cannot be cut: not baseline, a
// single scan not interleaved, no restart markers, or markers not at row
// starts.
std::vector<JpegStrip> cutJpegIntoStrips(QByteArrayView bytes, int count);
