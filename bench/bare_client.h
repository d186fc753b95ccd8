#pragma once

#include <QByteArray>
#include <QString>
#include <ibase.h>
#include <memory>
#include <vector>

// The floor: the client library called straight, with one XSQLDA whose
// buffers are reused for every row and nothing decoded or kept.
namespace bench {

class BareSelect {
public:
    // `in`, when given, holds the statement's parameters.
    BareSelect(isc_db_handle* db, isc_tr_handle* tr, const char* sql, XSQLDA* in = nullptr);
    ~BareSelect();
    BareSelect(const BareSelect&) = delete;
    BareSelect& operator=(const BareSelect&) = delete;

    // false at the end of the result.
    bool fetch();
    XSQLDA* out() { return out_; }
    // A VARCHAR column of the current row compared with `text`, bytes alike.
    bool varyingEquals(int column, const QByteArray& text) const;

private:
    isc_stmt_handle stmt_ = 0;
    XSQLDA* out_ = nullptr;
    std::vector<long long> buffer_;
    std::vector<short> nulls_;
};

class BareSession {
public:
    explicit BareSession(const QString& path);
    ~BareSession();
    BareSession(const BareSession&) = delete;
    BareSession& operator=(const BareSession&) = delete;

    isc_db_handle* db() { return &db_; }
    void start(isc_tr_handle* tr);
    void commit(isc_tr_handle* tr);
    void rollback(isc_tr_handle* tr);

    // Prepares, runs and fetches "SELECT * FROM VEICULOS" to its end in a
    // transaction of its own; the number of rows.
    int walkAll();

    // The save, bare: scan the open browse cursor for `plate`, send the
    // found row's own buffers back as the UPDATE's parameters, commit, then
    // restart the read transaction and reopen the browse cursor on row 1.
    bool save(const QByteArray& plate, const char* updateSql);
    // The save's floor: the row found by its primary key, then the same
    // UPDATE, commit and reopening.
    bool saveByKey(const QByteArray& plate, const char* updateSql);
    void openBrowse();

private:
    // The UPDATE in `write`, with the columns of `row` as its parameters.
    void update(isc_tr_handle* write, XSQLDA* row, const char* updateSql);

    isc_db_handle db_ = 0;
    isc_tr_handle read_ = 0;
    std::unique_ptr<BareSelect> browse_;
};

// The floor of the client library: its object interface, one prepared
// statement, rows fetched into one message buffer, nothing decoded or kept.
class ObjectSession {
public:
    explicit ObjectSession(const QString& path);
    ~ObjectSession();
    ObjectSession(const ObjectSession&) = delete;
    ObjectSession& operator=(const ObjectSession&) = delete;

    // Prepares, opens and fetches `sql` to its end in a transaction of its
    // own; the number of rows.
    int walkAll(const char* sql);

private:
    struct Interfaces;
    std::unique_ptr<Interfaces> d_;
};

// Throws std::runtime_error with the server's message when the call failed.
void check(const ISC_STATUS* status, const char* what);

} // namespace bench
