#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Notes a save of this window put back by their blob id, by the name of the
// stored version they then have (storedBlobName): showing that version
// again takes them from here, unread. Names hold within one attachment.
class NamedNotes {
public:
    void remember(const QByteArray& name, quint64 scope, const QString& text)
    {
        if (scope != scope_ || byName_.size() >= kLimit)
            byName_.clear();
        scope_ = scope;
        byName_.insert(name, text);
    }
    std::optional<QString> find(const QByteArray& name, quint64 scope) const
    {
        const auto found = byName_.constFind(name);
        if (scope != scope_ || found == byName_.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    static constexpr qsizetype kLimit = 64;
    QHash<QByteArray, QString> byName_;
    quint64 scope_ = 0;
};
