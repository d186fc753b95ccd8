/*
 * Collects a backup file and a new database name, refuses targets that would destroy something in
 * use, and hands the restore to the base dialog's start(). accept() does the checks in order:
 * missing input, the open database, the backup itself, an existing file, the target folder.
 * Whether the target is on a server decides most of them, since paths there mean nothing to this
 * machine's file system. A finished restore closes the dialog with its result text and the user's
 * connect choice; a failed one leaves it open.
 */
#include "host/restore_dialog.h"

#include "host/backup_files.h"
#include "host/host_messages.h"
#include "platform/message_box.h"
#include "registry/db/database_file_identity.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Suggests a name in the folder of the current database, stamped to the minute, so 14:05 ends in
// "-1405.fdb".
QString defaultDatabase(const QString& current)
{
    const QString name = QStringLiteral("frota-restaurado-%1.fdb")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")));
    if (ServiceManager::onServer(current)) {
        // Only a slash after the first colon belongs to the server's path.
        // "srv/3050:/data/frota.fdb" keeps "srv/3050:/data/" and gets the new name; in
        // "srv/3050:frota" the last slash precedes the port, so there is no folder to reuse and
        // the text comes back unchanged, which accept() refuses until the user edits it.
        const qsizetype slash = current.lastIndexOf(u'/');
        return slash > current.indexOf(u':') ? current.left(slash + 1) + name : current;
    }
    return QDir(QFileInfo(DatabaseLocation::normalized(current)).absolutePath()).filePath(name);
}

} // namespace

// The two edits are created without a parent; adding their rows to the form layout gives them to
// the widget that fields() returns, which then owns them.
RestoreDialog::RestoreDialog(const DatabaseLogin& current, QWidget* parent)
    : BackupProgressDialog(parent),
      current_(current),
      file_(new QLineEdit),
      database_(new QLineEdit)
{
    setObjectName(QStringLiteral("RestaurarCopia"));
    setWindowTitle(QStringLiteral("Restaurar cópia"));
    setStartText(QStringLiteral("Restaurar"));

    auto* form = new QFormLayout(fields());
    file_->setObjectName(QStringLiteral("EArquivo"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    auto* chooseFile = new QPushButton(QStringLiteral("Escolher..."));
    chooseFile->setObjectName(QStringLiteral("BtEscolherArquivo"));
    connect(chooseFile, &QPushButton::clicked, this, &RestoreDialog::chooseFile);
    fileRow->addWidget(chooseFile);
    form->addRow(QStringLiteral("Arquivo da cópia:"), fileRow);

    database_->setObjectName(QStringLiteral("EBancoNovo"));
    database_->setText(defaultDatabase(current.database));
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(database_);
    auto* chooseDatabase = new QPushButton(QStringLiteral("Escolher..."));
    chooseDatabase->setObjectName(QStringLiteral("BtEscolherBanco"));
    connect(chooseDatabase, &QPushButton::clicked, this, &RestoreDialog::chooseDatabase);
    databaseRow->addWidget(chooseDatabase);
    form->addRow(QStringLiteral("Banco novo:"), databaseRow);

    auto* note = new QLabel(QStringLiteral(
        "A restauração cria um banco novo; o banco em uso nunca é substituído. Para restaurar num servidor, "
        "escreva o banco novo como servidor/porta:caminho: a restauração é feita pelo servidor, e o arquivo da "
        "cópia e o banco novo são caminhos no servidor."));
    note->setObjectName(QStringLiteral("LAviso"));
    note->setWordWrap(true);
    form->addRow(note);
}

// Follows the database field at each call; user and password stay those of the current login.
DatabaseLogin RestoreDialog::restoredLogin() const
{
    return {DatabaseLocation::normalized(database_->text()), current_.user, current_.password};
}

void RestoreDialog::chooseFile()
{
    const QString start = file_->text().isEmpty() ? BackupFiles::defaultFolder() : file_->text();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Restaurar cópia"), start,
                                                        QStringLiteral("Cópias de segurança (*.fbk);;Todos (*)"));
    // A cancelled picker returns an empty string, which must not wipe a path already typed.
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

void RestoreDialog::chooseDatabase()
{
    // The picker does not ask about overwriting because accept() does, also for names typed by
    // hand; otherwise the user would be asked twice.
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Banco novo"), database_->text(),
                                                        QStringLiteral("Bancos de dados (*.fdb)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        database_->setText(chosen);
}

void RestoreDialog::accept()
{
    if (running())
        return;
    const DatabaseLogin target = restoredLogin();
    const bool server = ServiceManager::onServer(target.database);
    QString file = file_->text().trimmed();
    if (file.isEmpty() || target.database.isEmpty()) {
        HostMessages::error(this, QStringLiteral("Informe o arquivo da cópia e o banco novo."));
        return;
    }
    // A server path stays as typed, apart from the trimmed ends, because the server resolves it.
    if (!server)
        file = DatabaseLocation::normalized(file);
    const QString current = DatabaseLocation::normalized(current_.database);
    // Comes before the overwrite question, so the user is never offered the open database as
    // something to replace. Files on a server cannot be examined from here, so there the
    // normalized names are compared.
    if (server ? target.database == current : namesSameFile(target.database, current)) {
        HostMessages::error(this, QStringLiteral("\"%1\" é o banco de dados em uso. A restauração nunca o substitui; "
                                                 "escolha outro nome.")
                                      .arg(target.database));
        return;
    }
    if (!server && namesSameFile(target.database, file)) {
        HostMessages::error(this, QStringLiteral("\"%1\" é a própria cópia que seria restaurada. A restauração nunca a "
                                                 "substitui; escolha outro nome para o banco novo.")
                                      .arg(target.database));
        return;
    }
    // Stays false for a server target, whose existence is not checked here.
    bool replace = false;
    if (!server && QFileInfo::exists(target.database)) {
        if (!MessageBox::confirm(this, QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo pelo banco "
                                                      "restaurado? Ele só é substituído depois que a restauração "
                                                      "terminar bem.")
                                           .arg(target.database)))
            return;
        replace = true;
    }
    // mkpath also succeeds when the folder already exists, so only a real failure stops here.
    if (!server && !QDir().mkpath(QFileInfo(target.database).absolutePath())) {
        HostMessages::error(this, QStringLiteral("Não foi possível criar a pasta \"%1\".")
                                      .arg(QFileInfo(target.database).absolutePath()));
        return;
    }
    // The job gets copies of the checked values, so later edits to the fields cannot change what
    // it restores.
    start(
        [file, target, replace](const BackupJob::Progress& progress, const std::atomic_bool* cancel) {
            return BackupJob::restore(file, target, replace, progress, cancel);
        },
        [this](const BackupJob::Summary& summary) {
            result_ = BackupJob::restoreDoneText(summary);
            connect_ = MessageBox::confirm(this, result_ + QStringLiteral("\rDeseja conectar ao banco restaurado?"));
            // Qualified, because a plain accept() would run the checks above again instead of
            // closing. The result and the connect choice are set first, ready for the caller once
            // the dialog ends.
            QDialog::accept();
        },
        [this, target, file](const EServiceError& error) {
            result_ = BackupJob::restoreFailureText(error, target, file);
            HostMessages::error(this, result_);
        });
}
