#pragma once

#include <ibase.h>

#include <QList>
#include <QString>

class EDatabaseError;

namespace fbdb {

// A status vector for one client call. check() turns a failure into an
// EDatabaseError with every line of the server's message.
class Status {
public:
    Status() { clear(); }

    ISC_STATUS* get()
    {
        clear();
        return vector_;
    }
    bool failed() const { return vector_[0] == 1 && vector_[1] != 0; }
    // Raises EDatabaseError when the last call failed.
    void check() const;
    // Every isc_arg_gds code of the vector, in order.
    QList<long> codes() const;
    // Whether any code of the vector says the attachment is gone.
    bool connectionLost() const;
    // The server's message, one line per entry of the vector.
    QString message() const;

private:
    void clear();
    ISC_STATUS vector_[ISC_STATUS_LENGTH];
};

// The error a failed call's status vector tells, its fault classified.
EDatabaseError errorOf(const ISC_STATUS* vector);

// Raises EDatabaseError from a failed call's status vector.
[[noreturn]] void raiseStatus(const ISC_STATUS* vector);

// Raises EDatabaseError with a message of our own.
[[noreturn]] void raiseError(const QString& message);

} // namespace fbdb
