#pragma once

#include "registry/db/database_file_identity.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

class Query;
class Transaction;

namespace fbdb {
class DatabaseHandle;
}

// One attachment to a Firebird database (dialect 3, connection character set
// NONE so Windows-1252 bytes pass untouched).
class Connection : public QObject {
    Q_OBJECT

public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setDatabaseName(const QString& name);
    QString databaseName() const;
    // "user_name=X" and "password=Y"; the only attachment parameters.
    QStringList& params();
    const QStringList& params() const;

    void open();
    // Commits every transaction still active, closes every query, detaches.
    void close();
    bool connected() const;
    // After a commit on a local file: raises EDatabaseFileReplaced when the
    // path no longer names the file that was attached.
    void checkDatabaseFile() const;

    // For the data layer's own classes.
    fbdb::DatabaseHandle& handle();
    void registerTransaction(Transaction* transaction);
    void unregisterTransaction(Transaction* transaction);

private:
    std::exception_ptr endTransactions() noexcept;
    QString databaseName_;
    QStringList params_;
    std::unique_ptr<fbdb::DatabaseHandle> handle_;
    QList<Transaction*> transactions_;
    std::optional<DatabaseFileIdentity> fileIdentity_;
};
