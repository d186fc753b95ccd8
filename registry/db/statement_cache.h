#pragma once

#include <QByteArray>
#include <vector>

namespace Firebird {
class IAttachment;
class IStatement;
class ITransaction;
} // namespace Firebird

namespace fbdb {

// The statements prepared on one attachment, kept by their text for the next
// run: over a slow link each prepare is a round trip, and the module's
// statements never change. A statement is lent to one cursor at a time; one
// asked for while its text is lent out is prepared anew.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    struct Lease {
        Firebird::IStatement* statement = nullptr;
        // Which attachment it was prepared on: one given back after the
        // attachment went is only released.
        unsigned generation = 0;
    };

    // A kept statement for this text, or one prepared now (raises on failure).
    Lease take(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const QByteArray& text);
    // Back after use. A data statement is kept (the least recently used one
    // goes when the cache is full); anything else is freed.
    void give(const QByteArray& text, const Lease& lease) noexcept;
    // The attachment goes: every kept statement is freed while it still can be.
    void clear() noexcept;

    int kept() const { return int(kept_.size()); }

private:
    struct Entry {
        QByteArray text;
        Firebird::IStatement* statement = nullptr;
    };
    std::vector<Entry> kept_; // the most recently given back last
    unsigned generation_ = 0;
};

// A statement lent by a cache, given back when this goes.
class LentStatement {
public:
    LentStatement() = default;
    ~LentStatement() { reset(); }
    LentStatement(const LentStatement&) = delete;
    LentStatement& operator=(const LentStatement&) = delete;

    void reset() noexcept;
    void reset(StatementCache& cache, const QByteArray& text, const StatementCache::Lease& lease) noexcept;
    Firebird::IStatement* get() const { return lease_.statement; }
    Firebird::IStatement* operator->() const { return lease_.statement; }

private:
    StatementCache* cache_ = nullptr;
    QByteArray text_;
    StatementCache::Lease lease_;
};

// Frees a statement; one whose free fails (its attachment went first) is
// released all the same.
void freeStatement(Firebird::IStatement* statement) noexcept;

} // namespace fbdb
