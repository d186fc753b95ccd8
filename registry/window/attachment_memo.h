#pragma once

#include <QHash>
#include <QtGlobal>
#include <optional>

// Values by names that hold within one attachment (its number, as
// Connection::attachmentNumber gives it): a name remembered under another
// attachment is not found, and remembering under a new one forgets the old.
// Past `Limit` names, all are forgotten.
template <class Key, class Value, qsizetype Limit>
class AttachmentMemo {
public:
    void remember(const Key& key, quint64 scope, const Value& value)
    {
        if (scope != scope_ || byKey_.size() >= Limit)
            byKey_.clear();
        scope_ = scope;
        byKey_.insert(key, value);
    }
    std::optional<Value> find(const Key& key, quint64 scope) const
    {
        const auto found = byKey_.constFind(key);
        if (scope != scope_ || found == byKey_.constEnd())
            return std::nullopt;
        return *found;
    }
    void clear() { byKey_.clear(); }

private:
    QHash<Key, Value> byKey_;
    quint64 scope_ = 0;
};
