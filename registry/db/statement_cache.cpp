/*
 * Keeps prepared statements by their exact text so that a later run can skip the prepare. take()
 * moves a match out of the list or prepares a new statement, and give() puts it back at the end,
 * which leaves the longest unused at the front. The generation number in each lease tells give()
 * whether clear() has run since. LentStatement gives back what it holds on reset or destruction,
 * so its cache must outlive that moment.
 */
#include "registry/db/statement_cache.h"

#include "registry/db/object_status.h"

#include <ibase.h>

namespace fbdb {

namespace {

constexpr unsigned kDialect = 3;
// More than the module runs; a text built anew each time cannot crowd out
// the fixed ones for long.
constexpr size_t kCapacity = 32;

bool worthKeeping(Firebird::IStatement* statement)
{
    ObjectStatus status;
    const unsigned type = statement->getType(status.get());
    if (status.failed())
        return false;
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure: return true;
    default: return false; // DDL and transaction control run once
    }
}

} // namespace

void freeStatement(Firebird::IStatement* statement) noexcept
{
    if (!statement)
        return;
    ObjectStatus status;
    statement->free(status.get());
    if (status.failed())
        statement->release();
}

StatementCache::~StatementCache()
{
    clear();
}

StatementCache::Lease StatementCache::take(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                           const QByteArray& text)
{
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->text == text) {
            Lease lease{it->statement, generation_};
            // A reverse iterator's base() is one element further on, so std::next(it).base() is
            // the matched entry itself: for the last of three, index 2.
            kept_.erase(std::next(it).base());
            return lease;
        }
    }
    ObjectStatus status;
    Firebird::IStatement* statement = attachment->prepare(status.get(), transaction, unsigned(text.size()), text.constData(), kDialect,
                                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    return Lease{statement, generation_};
}

void StatementCache::give(const QByteArray& text, const Lease& lease) noexcept
{
    if (!lease.statement)
        return;
    // The generation is compared first, so a statement from before clear() is not even asked for
    // its type.
    if (lease.generation != generation_ || !worthKeeping(lease.statement)) {
        freeStatement(lease.statement);
        return;
    }
    // Two leases of one text can be out at once; the first back is kept, the second freed.
    for (const Entry& entry : kept_) {
        if (entry.text == text) {
            freeStatement(lease.statement);
            return;
        }
    }
    if (kept_.size() >= kCapacity) {
        freeStatement(kept_.front().statement);
        kept_.erase(kept_.begin());
    }
    // An exception leaving this noexcept function would end the program, so a failed insertion
    // costs only the statement.
    try {
        kept_.push_back(Entry{text, lease.statement});
    } catch (...) {
        freeStatement(lease.statement);
    }
}

void StatementCache::clear() noexcept
{
    // Leases still out now no longer match, so give() frees them instead of keeping them.
    ++generation_;
    for (const Entry& entry : kept_)
        freeStatement(entry.statement);
    kept_.clear();
}

void LentStatement::reset() noexcept
{
    if (cache_)
        cache_->give(text_, lease_);
    cache_ = nullptr;
    lease_ = {};
}

void LentStatement::reset(StatementCache& cache, const QByteArray& text, const StatementCache::Lease& lease) noexcept
{
    // Must come first: giving back the old statement needs the old text_ and lease_.
    reset();
    cache_ = &cache;
    text_ = text;
    lease_ = lease;
}

} // namespace fbdb
