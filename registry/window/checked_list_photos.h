#pragma once

#include "registry/window/attachment_memo.h"

#include <QByteArray>
#include <QPair>
#include <QString>

// The stored photo versions (storedBlobName) that showing rows of the open
// list has checked, by the row's plate and photo blob id as the list read
// them. Going back to such a row shows the picture it showed then, with no
// look at the stored row: the rest of the row shows what the list read too.
// Forgotten whenever the list opens or closes.
using CheckedListPhotos = AttachmentMemo<QPair<QString, quint64>, QByteArray, 1024>;
