#pragma once

#include "platform/exception.h"

#include <QList>
#include <QString>

// Every refusal of the server or of the client library. The message is the
// server's own text, every line of the status vector, so the error handler
// can recognise the not-null refusal and the log keeps the whole story.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, long errorCode = 0, long sqlCode = 0, bool connectionLost = false)
        : Exception(std::move(message)),
          errorCode_(errorCode),
          sqlCode_(sqlCode),
          connectionLost_(connectionLost) { }

    const char* className() const noexcept override { return "EDatabaseError"; }

    // The first gds code of the status vector (isc_arg_gds), 0 for our own errors.
    long errorCode() const noexcept { return errorCode_; }
    // isc_sqlcode of the status vector, 0 for our own errors.
    long sqlCode() const noexcept { return sqlCode_; }
    // The attachment is gone (the server stopped, restarted or dropped it):
    // every later call on it fails the same way until it is made again.
    bool connectionLost() const noexcept { return connectionLost_; }
    // Every gds code of the status vector, in order (empty for our own errors).
    const QList<long>& codes() const noexcept { return codes_; }
    bool hasCode(long code) const noexcept { return codes_.contains(code); }
    void setCodes(QList<long> codes) { codes_ = std::move(codes); }

private:
    long errorCode_;
    long sqlCode_;
    bool connectionLost_;
    QList<long> codes_;
};
