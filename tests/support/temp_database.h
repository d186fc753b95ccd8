#pragma once

#include "registry/db/connection.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A fresh database with the module's tables, in a folder of its own that
// goes with the fixture.
class TempDatabase {
public:
    TempDatabase();
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    QString path() const;
    QString user() const { return QStringLiteral("SYSDBA"); }

    // One statement on its own attachment and transaction, committed.
    void execute(const QString& sql);
    // A parameterised INSERT INTO VEICULOS; QVariant() stands for NULL.
    void insertVehicle(const QMap<QString, QVariant>& columns);
    // `count` vehicles (at most 10000) in one statement, plates "ZZZ-0000" on.
    void insertNumberedVehicles(int count);
    // The first column of the first row; QVariant() for NULL or no row.
    QVariant scalar(const QString& sql) const;

private:
    QTemporaryDir dir_;
};

// An attached connection to a test database, for tests of the data layer.
class TempConnection {
public:
    explicit TempConnection(const TempDatabase& database);

    Connection* get() { return &connection_; }
    operator Connection*() { return &connection_; }

private:
    Connection connection_;
};
