#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <optional>

// The stored photo versions that showing rows of the open list has checked,
// by the row's plate and photo blob id as the list read them. Going back to
// such a row shows the picture it showed then, with no look at the stored
// row: the rest of the row shows what the list read too. Forgotten whenever
// the list opens or closes; names hold within one attachment.
class CheckedListPhotos {
public:
    struct Checked {
        QByteArray name; // the stored version's (storedBlobName)
        quint64 scope = 0;
    };

    void remember(const QString& plate, quint64 blob, const Checked& checked)
    {
        if (checked_.size() >= kLimit)
            checked_.clear();
        checked_.insert({plate, blob}, checked);
    }
    std::optional<Checked> find(const QString& plate, quint64 blob, quint64 scope) const
    {
        const auto found = checked_.constFind({plate, blob});
        if (found == checked_.constEnd() || found->scope != scope)
            return std::nullopt;
        return *found;
    }
    void clear() { checked_.clear(); }

private:
    static constexpr qsizetype kLimit = 1024;
    QHash<QPair<QString, quint64>, Checked> checked_;
};
