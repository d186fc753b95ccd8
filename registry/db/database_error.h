#pragma once

#include "platform/exception.h"

#include <QString>

// Every refusal of the server or of the client library. The message is the
// server's own text, every line of the status vector, so the error handler
// can recognise the not-null refusal and the log keeps the whole story.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, long errorCode = 0, long sqlCode = 0)
        : Exception(std::move(message)), errorCode_(errorCode), sqlCode_(sqlCode) {}

    const char* className() const noexcept override { return "EDatabaseError"; }

    // The first gds code of the status vector (isc_arg_gds), 0 for our own errors.
    long errorCode() const noexcept { return errorCode_; }
    // isc_sqlcode of the status vector, 0 for our own errors.
    long sqlCode() const noexcept { return sqlCode_; }

private:
    long errorCode_;
    long sqlCode_;
};
