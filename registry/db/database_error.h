#pragma once

#include "platform/exception.h"

#include <QList>
#include <QString>

// Why the database refused, as the layers above the data layer need to know
// it. The data layer reads the status vector; nothing above it compares the
// engine's codes.
enum class DatabaseFault {
    Other,
    UpdateConflict, // another transaction changed or deleted the row after this one began
    UniqueViolation, // a key another transaction stored meanwhile
    LockTimeout, // a row another transaction is writing, held past the wait allowed
    ConnectionLost, // the attachment went (server stopped, restarted or dropped it)
    NotAnswering, // the server took no answer within the bound and was given up
    Unreachable, // no server could be reached to attach
    Cancelled, // the user ended the wait
    BlobGone, // a blob the row named is no longer stored
    NoPermission, // the user (or the server's account) may not do this
    WrongLogin, // wrong user name or password
    NoSuchFile, // the database file does not exist
    FileInUse, // a local file another program holds
    NotADatabase, // the file is no database this engine reads
};

// Every refusal of the server or of the client library. The message is the
// server's own text, every line of the status vector, so the error handler
// can recognise the not-null refusal and the log keeps the whole story.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, DatabaseFault fault = DatabaseFault::Other)
        : Exception(std::move(message)),
          fault_(fault) { }

    const char* className() const noexcept override { return "EDatabaseError"; }

    DatabaseFault fault() const noexcept { return fault_; }
    // The same refusal, told with another message (ours before the server's).
    EDatabaseError reworded(QString message) const
    {
        EDatabaseError copy(*this);
        static_cast<Exception&>(copy) = Exception(std::move(message));
        return copy;
    }

    // The server read the request and refused it: neither our own check nor
    // a call that was lost, given up or cancelled.
    bool refusedByServer() const noexcept
    {
        switch (fault_) {
        case DatabaseFault::ConnectionLost:
        case DatabaseFault::NotAnswering:
        case DatabaseFault::Unreachable:
        case DatabaseFault::Cancelled:
            return false;
        default:
            return !codes_.isEmpty() && !connectionLost_;
        }
    }

    // The rest is for registry/db and its tests; above it, fault() says it.
    //
    // The first gds code of the status vector (isc_arg_gds), 0 for our own errors.
    long errorCode() const noexcept { return errorCode_; }
    // isc_sqlcode of the status vector, 0 for our own errors.
    long sqlCode() const noexcept { return sqlCode_; }
    // The status vector says the attachment is gone, and the connection has
    // not dealt with it yet: every later call on it fails the same way until
    // it is made again.
    bool connectionLost() const noexcept { return connectionLost_; }
    // Every gds code of the status vector, in order (empty for our own errors).
    const QList<long>& codes() const noexcept { return codes_; }
    bool hasCode(long code) const noexcept { return codes_.contains(code); }
    void setStatus(long errorCode, long sqlCode, QList<long> codes, bool connectionLost)
    {
        errorCode_ = errorCode;
        sqlCode_ = sqlCode;
        codes_ = std::move(codes);
        connectionLost_ = connectionLost;
    }
    void setFault(DatabaseFault fault) noexcept { fault_ = fault; }

private:
    DatabaseFault fault_;
    long errorCode_ = 0;
    long sqlCode_ = 0;
    bool connectionLost_ = false;
    QList<long> codes_;
};
