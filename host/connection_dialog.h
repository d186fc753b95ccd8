#pragma once

#include "host/database_location.h"

#include <QDialog>

class QLineEdit;

// "Conectar": the database (a local file, or host/port:path on a server), the
// user name and the password. A local file that does not exist can be
// created here, empty or with the demo fleet.
class ConnectionDialog : public QDialog {
    Q_OBJECT

public:
    explicit ConnectionDialog(const DatabaseLogin& initial, QWidget* parent = nullptr);

    DatabaseLogin login() const;

    // Shows the dialog; on "Conectar" updates `login`, remembers all of it
    // but the password, and returns true.
    static bool edit(QWidget* parent, DatabaseLogin& login);

    void accept() override;

private:
    void chooseFile();
    QString problem() const;
    // False when the user gave up on a database that does not exist.
    bool offerToCreate();

    QLineEdit* database_;
    QLineEdit* user_;
    QLineEdit* password_;
};
