#pragma once

#include "host/backup_progress.h"
#include "host/database_location.h"

class QLineEdit;

// "Restaurar cópia": a new database from a .fbk file, never over the open
// database and never over an existing file without asking. On a server both
// paths are on the server.
class RestoreDialog : public BackupProgressDialog {
    Q_OBJECT

public:
    // `current` is the database the host uses, and gives the login.
    RestoreDialog(const DatabaseLogin& current, QWidget* parent = nullptr);

    QLineEdit* fileEdit() const { return file_; }
    QLineEdit* databaseEdit() const { return database_; }
    QString result() const { return result_; }
    // After a restore that the user chose to connect to: its login.
    bool connectChosen() const { return connect_; }
    DatabaseLogin restoredLogin() const;

    void accept() override;

private:
    void chooseFile();
    void chooseDatabase();

    DatabaseLogin current_;
    QLineEdit* file_;
    QLineEdit* database_;
    QString result_;
    bool connect_ = false;
};
