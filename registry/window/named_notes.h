#pragma once

#include "registry/window/attachment_memo.h"

#include <QByteArray>
#include <QString>

// Notes a save of this window put back by their blob id, by the name of the
// stored version they then have (storedBlobName): showing that version
// again takes them from here, unread.
using NamedNotes = AttachmentMemo<QByteArray, QString, 64>;
