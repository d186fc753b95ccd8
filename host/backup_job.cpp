/*
 * Runs a backup or a restore through ServiceManager and turns what comes back into progress and
 * Portuguese text. Both directions first clear orphaned partial files from a local target's
 * folder, then pass the service's output lines through an Estimate when progress is wanted, and
 * fill a Summary from the final report. An EServiceError is not caught on the way: it reaches the
 * caller, which words it with backupFailureText or restoreFailureText.
 */
#include "host/backup_job.h"

#include "host/backup_files.h"
#include "host/close_copy_log.h"
#include "platform/partial_file.h"
#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace BackupJob {

namespace {

ServiceManager::Login serviceLogin(const DatabaseLogin& login)
{
    return {DatabaseLocation::normalized(login.database), login.user, login.password};
}

// Rows the backup will write, for the progress bar; 0 when they cannot be
// counted (the bar then moves by tables).
qint64 rowsToWrite(const DatabaseLogin& login)
{
    // The count only serves the bar, so a failed connection or a database without these tables
    // must not stop the backup. It gives 0, and the backup goes on and reports any error of its
    // own.
    try {
        Connection connection;
        connection.setDatabaseName(DatabaseLocation::normalized(login.database));
        connection.params() << QStringLiteral("user_name=") + login.user
                            << QStringLiteral("password=") + login.password;
        connection.open();
        Transaction transaction(&connection);
        Query query(&connection, &transaction);
        transaction.start();
        // RDB$DATABASE has a single row, so the two counts come back summed as one N. Rows of
        // other tables are not in it, which is why percent() caps the rows done at rows_.
        query.addSql(QStringLiteral("SELECT (SELECT COUNT(*) FROM VEICULOS) + (SELECT COUNT(*) FROM MOTORISTA) AS N"));
        query.addSql(QStringLiteral("FROM RDB$DATABASE"));
        query.open();
        const qint64 rows = query.fieldByName(QStringLiteral("N")).asInteger();
        query.close();
        transaction.rollback();
        connection.close();
        return rows;
    } catch (const std::exception&) {
        return 0;
    }
}

// Turns the service's lines into a percentage: a little for the metadata,
// most for the rows, the rest for what follows them.
class Estimate {
public:
    // tableLine is compared as a literal start of the line, but countLine is pasted into a pattern
    // after the number, so it must stay free of characters special to regular expressions.
    Estimate(qint64 rows, QLatin1String tableLine, QLatin1String countLine)
        : rows_(rows),
          tableLine_(tableLine),
          count_(QStringLiteral("^(\\d+) %1").arg(countLine))
    {
    }

    // Has to see the lines in order and each one once, since it adds up state from line to line.
    // It returns -1 while rows are running and their total is unknown.
    int percent(const QString& line)
    {
        if (line.startsWith(tableLine_)) {
            // The counts within a table are taken as running totals: each one overwrites current_,
            // which joins finished_ only when the next table starts. Adding every count directly
            // would count the same rows again.
            finished_ += current_;
            current_ = 0;
            ++tables_;
        } else if (const QRegularExpressionMatch m = count_.match(line); m.hasMatch()) {
            current_ = m.captured(1).toLongLong();
        } else if (tables_ > 0 && !line.startsWith(QLatin1String("    "))) {
            // Lines indented by four spaces are taken as details of the table. The first other
            // line after a table marks the end of the rows, and the flag is not cleared again.
            afterRows_ = true;
        }
        // Without a total the answer is 2 before the first table, -1 during the rows and 95 after
        // them. A restore goes this way, as it passes 0 rows.
        if (rows_ <= 0)
            return tables_ == 0 ? 2 : (afterRows_ ? 95 : -1);
        if (afterRows_)
            return 95;
        if (tables_ == 0)
            return 2;
        // Rows move the bar from 5 to 95. With rows_ 2000, finished_ 1200 and current_ 300 it is 5
        // + 90 * 1500 / 2000 = 72; multiplying before the integer division keeps the fraction from
        // being cut to 0.
        return int(5 + 90 * std::min<qint64>(finished_ + current_, rows_) / rows_);
    }

private:
    qint64 rows_;
    QLatin1String tableLine_;
    QRegularExpression count_;
    qint64 finished_ = 0;
    qint64 current_ = 0;
    int tables_ = 0;
    bool afterRows_ = false;
};

Summary summaryOf(const QString& file, const ServiceManager::Report& report)
{
    Summary summary;
    summary.file = file;
    // A table missing from the report gives -1, which countText words as an unknown number rather
    // than as 0.
    summary.vehicles = report.records.value(QStringLiteral("VEICULOS"), -1);
    summary.drivers = report.records.value(QStringLiteral("MOTORISTA"), -1);
    summary.bytes = report.bytes;
    return summary;
}

QString countText(qint64 count, const QString& one, const QString& many)
{
    if (count < 0)
        return QStringLiteral("um número desconhecido de %1").arg(many);
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QString contentsText(const Summary& summary)
{
    return QStringLiteral("%1 e %2").arg(countText(summary.vehicles, QStringLiteral("veículo"), QStringLiteral("veículos")),
                                         countText(summary.drivers, QStringLiteral("motorista"),
                                                   QStringLiteral("motoristas")));
}

// The words shared by both directions.
QString commonFailure(const EServiceError& error, const DatabaseLogin& login)
{
    // An empty answer means the fault has no shared wording; both failure texts test for that and
    // go on to their own switch.
    switch (error.serviceFault()) {
    case ServiceFault::WrongLogin:
        return QStringLiteral("Usuário ou senha incorretos para %1.").arg(login.database);
    case ServiceFault::Unreachable:
        return QStringLiteral("Não foi possível falar com o servidor de \"%1\". Confira se o servidor Firebird está "
                              "funcionando e se o nome e a porta estão certos.")
            .arg(login.database);
    case ServiceFault::InUse:
        return QStringLiteral("O banco de dados \"%1\" está aberto em outro programa. Feche-o e tente de novo.")
            .arg(login.database);
    default:
        return QString();
    }
}

} // namespace

void removeUnfinished(const QString& folder)
{
    // Orphans of other backups and of restores go without a message. When several copies at close
    // are among them, each gets a log line, but recordFailure keeps just the last text for the
    // next start.
    for (const QString& meant : PartialFile::removeOrphans(folder))
        if (BackupFiles::isCloseCopyName(meant))
            CloseCopyLog::recordFailure(
                QStringLiteral("A cópia de segurança \"%1\", feita ao fechar, não terminou: o programa que a gravava foi "
                               "interrompido. O arquivo incompleto foi apagado; faça uma cópia agora em Arquivo → Cópia "
                               "de segurança.")
                    .arg(meant));
}

Summary backup(const DatabaseLogin& login, const QString& file, const Progress& progress, const std::atomic_bool* cancel)
{
    if (!ServiceManager::onServer(login.database))
        removeUnfinished(QFileInfo(file).absolutePath());
    // Counting opens a connection of its own and queries two tables, so it is skipped when nobody
    // follows the progress, as in the copy at close.
    const qint64 rows = progress ? rowsToWrite(login) : 0;
    Estimate estimate(rows, QLatin1String("writing data for table"), QLatin1String("records written"));
    const ServiceManager::Report report = ServiceManager::backup(
        serviceLogin(login), file,
        [&](const QString& line) {
            if (progress)
                progress(estimate.percent(line), line);
        },
        cancel);
    Summary summary = summaryOf(file, report);
    if (!ServiceManager::onServer(login.database))
        summary.bytes = QFileInfo(file).size();
    // The estimate reaches 95 at most, so the end is announced here, and only after success: an
    // exception has left the function before this point.
    if (progress)
        progress(100, QString());
    return summary;
}

Summary restore(const QString& file, const DatabaseLogin& target, bool replace, const Progress& progress,
                const std::atomic_bool* cancel)
{
    const ServiceManager::Login login = serviceLogin(target);
    const bool server = ServiceManager::onServer(login.database);
    if (!server)
        removeUnfinished(QFileInfo(login.database).absolutePath());
    Estimate estimate(0, QLatin1String("restoring data for table"), QLatin1String("records restored"));
    // Replacing holds only for a local target; for one on a server it is passed as false, whatever
    // the caller asked.
    const ServiceManager::Report report = ServiceManager::restore(
        login, file,
        [&](const QString& line) {
            if (progress)
                progress(estimate.percent(line), line);
        },
        cancel, replace && !server);
    Summary summary = summaryOf(login.database, report);
    if (!server)
        summary.bytes = QFileInfo(login.database).size();
    if (progress)
        progress(100, QString());
    return summary;
}

QString backupDoneText(const Summary& summary)
{
    const QString size = summary.bytes >= 0 ? BackupFiles::sizeText(summary.bytes) : QStringLiteral("desconhecido");
    return QStringLiteral("Cópia de segurança gravada em \"%1\".\rEla contém %2; tamanho: %3.")
        .arg(summary.file, contentsText(summary), size);
}

QString restoreDoneText(const Summary& summary)
{
    return QStringLiteral("Banco de dados \"%1\" criado a partir da cópia, com %2.").arg(summary.file, contentsText(summary));
}

QString backupFailureText(const EServiceError& error, const DatabaseLogin& login, const QString& file)
{
    const QString common = commonFailure(error, login);
    if (!common.isEmpty())
        return common;
    switch (error.serviceFault()) {
    case ServiceFault::Cancelled:
        return QStringLiteral("Cópia de segurança cancelada. Nenhum arquivo foi gravado.");
    case ServiceFault::AlreadyExists:
        return QStringLiteral("A cópia não pode ser gravada sobre o próprio banco de dados.");
    case ServiceFault::DiskFull:
        return QStringLiteral("Não há espaço no disco para gravar a cópia \"%1\". Nenhum arquivo foi gravado.").arg(file);
    case ServiceFault::NoPermission:
        if (ServiceManager::onServer(login.database))
            return QStringLiteral("Só o SYSDBA ou o dono do banco podem fazer a cópia de segurança de \"%1\"; o "
                                  "usuário %2 não pode.")
                .arg(login.database, login.user.toUpper());
        return QStringLiteral("Sem permissão para ler o banco de dados ou para gravar a cópia \"%1\".").arg(file);
    case ServiceFault::NoSuchFile:
        return QStringLiteral("O banco de dados \"%1\" ou a pasta da cópia não existe.").arg(login.database);
    default:
        // The \r sets the engine's own text on a new line; CloseCopyLog::recordFailure turns it
        // into a space for its log entry.
        return QStringLiteral("Não foi possível fazer a cópia de segurança de \"%1\":\r%2")
            .arg(login.database, error.message());
    }
}

QString restoreFailureText(const EServiceError& error, const DatabaseLogin& target, const QString& file)
{
    const QString common = commonFailure(error, target);
    if (!common.isEmpty())
        return common;
    // Tells the user that the restore left no database behind. AlreadyExists leaves it out,
    // because there a database does exist under that name.
    const QString nothingLeft = QStringLiteral("Nenhum banco de dados foi criado.");
    switch (error.serviceFault()) {
    case ServiceFault::Cancelled:
        return QStringLiteral("Restauração cancelada. %1").arg(nothingLeft);
    case ServiceFault::NotABackup:
        return QStringLiteral("O arquivo \"%1\" não é uma cópia de segurança do Firebird. %2").arg(file, nothingLeft);
    case ServiceFault::Truncated:
        return QStringLiteral("A cópia \"%1\" está incompleta ou danificada: o arquivo termina antes do fim da cópia. %2")
            .arg(file, nothingLeft);
    case ServiceFault::DiskFull:
        return QStringLiteral("Não há espaço no disco para restaurar a cópia em \"%1\". %2").arg(target.database, nothingLeft);
    case ServiceFault::AlreadyExists:
        return QStringLiteral("O banco de dados \"%1\" já existe. Ele não será substituído; escolha outro nome.")
            .arg(target.database);
    case ServiceFault::NoPermission:
        if (ServiceManager::onServer(target.database))
            return QStringLiteral("O usuário %1 não pode criar bancos de dados neste servidor: só o SYSDBA ou quem "
                                  "tem esse direito pode restaurar uma cópia. %2")
                .arg(target.user.toUpper(), nothingLeft);
        return QStringLiteral("Sem permissão para ler a cópia \"%1\" ou para criar \"%2\". %3")
            .arg(file, target.database, nothingLeft);
    case ServiceFault::NoSuchFile:
        return QStringLiteral("A cópia \"%1\" não existe. %2").arg(file, nothingLeft);
    default:
        return QStringLiteral("Não foi possível restaurar a cópia \"%1\":\r%2\r%3").arg(file, error.message(), nothingLeft);
    }
}

} // namespace BackupJob
