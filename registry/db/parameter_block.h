#pragma once

#include <QByteArray>
#include <QString>

// An attachment's parameter block in the client library's tagged form: a
// version byte, then one tag, length and value per option.
namespace fbdb {

class ParameterBlock {
public:
    ParameterBlock();

    // Values longer than 255 bytes raise EDatabaseError naming the option.
    ParameterBlock& userName(const QString& name);
    ParameterBlock& password(const QString& password);
    ParameterBlock& forcedWrites(bool on);
    // The role whose rights the attachment uses (Firebird 3 applies a role's
    // grants only when it is named at attach, unless it is a default role).
    ParameterBlock& roleName(const QString& role);
    // Seconds to wait for a server to take the attachment.
    ParameterBlock& connectTimeout(int seconds);
    // Asks the server to compress what crosses the wire, both ways: text
    // rows shrink several times and Base64 photos by a quarter, which a slow
    // link feels far more than the compressing. A server without zlib
    // declines it.
    ParameterBlock& compressedWire();
    ParameterBlock& text(char tag, const QString& name, const QByteArray& value);

    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Where `tag` stands in transaction parameters, or -1. After the version
// byte, one tag each; a table reservation and the lock timeout carry a
// length and a value, which are stepped over.
qsizetype findTransactionTag(const QByteArray& tpb, char tag);

// A throwaway database (tests, benchmarks) needs no synchronous writes; with
// them a large blob takes seconds to store.
void turnOffForcedWrites(const QString& path, const QString& user);

} // namespace fbdb
