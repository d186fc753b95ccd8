#pragma once

#include "host/backup_progress.h"
#include "host/database_location.h"

class QLineEdit;

// "Cópia de segurança": writes the host's database to a .fbk file, the
// default one named after the time in the copies folder. On a server the
// file is a path on the server.
class BackupDialog : public BackupProgressDialog {
    Q_OBJECT

public:
    BackupDialog(const DatabaseLogin& login, QWidget* parent = nullptr);

    QLineEdit* fileEdit() const { return file_; }
    // The last summary shown, for the caller and the tests.
    QString result() const { return result_; }

    void accept() override;

private:
    void chooseFile();

    DatabaseLogin login_;
    QLineEdit* file_;
    QString result_;
};
