/*
 * Lets the user choose a file and runs a backup of the given database into it, with the progress
 * display and the job's start taken from the base dialog. The constructor proposes a file,
 * chooseFile() may replace it, and accept() checks it and starts the job. Whether the database is
 * on a server decides how the file is treated: only a local path is browsed for, compared,
 * confirmed and given its folder.
 */
#include "host/backup_dialog.h"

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

// On a server the copy lands beside the database, where the server may write.
QString defaultFile(const QString& database)
{
    const QString name = BackupFiles::defaultName(QDateTime::currentDateTime());
    if (!ServiceManager::onServer(database))
        return QDir(BackupFiles::defaultFolder()).filePath(name);
    // Takes what follows the first colon and keeps it up to the last slash: "host:/data/frota.fdb"
    // gives "/data/" plus the default name. Without a slash the name stands alone.
    const QString path = database.mid(database.indexOf(u':') + 1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? name : path.left(slash + 1) + name;
}

} // namespace

BackupDialog::BackupDialog(const DatabaseLogin& login, QWidget* parent)
    : BackupProgressDialog(parent),
      login_(login),
      file_(new QLineEdit)
{
    setObjectName(QStringLiteral("CopiaSeguranca"));
    setWindowTitle(QStringLiteral("Cópia de segurança"));
    setStartText(QStringLiteral("Gravar cópia"));
    const bool server = ServiceManager::onServer(login.database);

    auto* form = new QFormLayout(fields());
    auto* database = new QLabel(login.database);
    database->setObjectName(QStringLiteral("LBanco"));
    database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Banco de dados:"), database);

    file_->setObjectName(QStringLiteral("EArquivo"));
    file_->setText(defaultFile(login.database));
    // The edit and the button have no parent yet. They get one when the row is added to the form,
    // whose widget then owns them.
    auto* row = new QHBoxLayout;
    row->addWidget(file_);
    if (!server) {
        auto* choose = new QPushButton(QStringLiteral("Escolher..."));
        choose->setObjectName(QStringLiteral("BtEscolher"));
        connect(choose, &QPushButton::clicked, this, &BackupDialog::chooseFile);
        row->addWidget(choose);
    }
    form->addRow(QStringLiteral("Arquivo da cópia:"), row);

    auto* note = new QLabel(server ? QStringLiteral("O banco está num servidor: a cópia é feita pelo próprio servidor e "
                                                    "o arquivo é um caminho no servidor, não neste computador.")
                                   : QStringLiteral("A cópia pode ser feita com o módulo aberto: ela guarda o banco "
                                                    "como estava no início da cópia."));
    note->setObjectName(QStringLiteral("LAviso"));
    note->setWordWrap(true);
    form->addRow(note);
}

void BackupDialog::chooseFile()
{
    // The dialog does not ask about overwriting because accept() does, which also covers a name
    // typed by hand or changed by the suffix added below.
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Cópia de segurança"), file_->text(),
                                                        QStringLiteral("Cópias de segurança (*.fbk)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    // Cancelling returns an empty string and leaves the field as it was. "copia" becomes
    // "copia.fbk", while "copia.FBK" is kept.
    if (!chosen.isEmpty())
        file_->setText(chosen.endsWith(QLatin1String(".fbk"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".fbk"));
}

// Starts the backup instead of closing the dialog. Only the success callback calls
// QDialog::accept(), so after a refused file or a failed job the dialog stays open for another
// try. A call while a job is running does nothing.
void BackupDialog::accept()
{
    if (running())
        return;
    const bool server = ServiceManager::onServer(login_.database);
    QString file = file_->text().trimmed();
    if (file.isEmpty()) {
        HostMessages::error(this, QStringLiteral("Informe o arquivo da cópia de segurança."));
        return;
    }
    if (!server) {
        file = DatabaseLocation::normalized(file);
        // Checked before the question about replacing, so the user is never asked to confirm
        // overwriting the database itself.
        if (namesSameFile(file, DatabaseLocation::normalized(login_.database))) {
            HostMessages::error(this, QStringLiteral("A cópia não pode ser gravada sobre o próprio banco de dados."));
            return;
        }
        if (QFileInfo::exists(file)
            && !MessageBox::confirm(this, QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(file)))
            return;
        if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
            HostMessages::error(this, QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(QFileInfo(file).absolutePath()));
            return;
        }
    }
    // The job's function captures copies of the login and the file and no pointer to the dialog,
    // so it does not depend on the dialog's fields while it runs.
    const DatabaseLogin login = login_;
    start(
        [login, file](const BackupJob::Progress& progress, const std::atomic_bool* cancel) {
            return BackupJob::backup(login, file, progress, cancel);
        },
        [this](const BackupJob::Summary& summary) {
            result_ = BackupJob::backupDoneText(summary);
            HostMessages::information(this, result_);
            QDialog::accept();
        },
        [this, login, file](const EServiceError& error) {
            result_ = BackupJob::backupFailureText(error, login, file);
            HostMessages::error(this, result_);
        });
}
