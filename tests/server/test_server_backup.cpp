// Backup and restore on a server: the service runs there and the paths are
// the server's; the owner may, another user may not.
#include "server/server_test_helpers.h"

#include "host/backup_job.h"
#include "support/db_session.h"
#include "support/fleet_rows.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Checks backup and restore against a private Firebird server by two routes: the host program run
// as a child process, and BackupJob called directly. One server, seeded with one vehicle and one
// driver, is shared by the tests, so a test that adds rows deletes them at its end and the next
// can count on one of each. Outcomes are read from exit code and printed text, from the fault in
// an EServiceError, from files in the server's folder, and by comparing fleetRows of source and
// result. Each test uses file names of its own there, because a restore refuses a database that
// exists.
struct HostRun {
    // Stays -1 when the program did not finish or crashed. A check for "not 0" therefore holds
    // after a crash too, which is why the tests also look at the output.
    int exitCode = -1;
    QString output;
};

const char* const kGbak = "/usr/bin/gbak";

} // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last.
class ServerBackupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void backupAndRestoreFromTheCommandLine();
    void gbakInterop();
    void consistentWhileAnotherWindowSaves();
    void truncatedCopyLeavesNothing();
    void cancelOnTheServer();
    void otherUserIsRefused();

private:
    HostRun frota(const QStringList& arguments, const QString& user, const QString& password);
    // The server runs on this machine, so one path serves both as an argument for its service and
    // for QFile checks made here.
    QString onServer(const QString& name) const { return QDir(server_->folder()).filePath(name); }
    // With port 4000 and the folder /tmp/x, "cli.fdb" becomes "localhost/4000:/tmp/x/cli.fdb".
    QString url(const QString& name) const
    {
        return QStringLiteral("localhost/%1:%2").arg(server_->port()).arg(onServer(name));
    }
    DatabaseLogin owner(const QString& database) const { return {database, server_->user(), server_->password()}; }

    // A pointer, so that the server is created inside the try block of initTestCase, where a
    // failed start can be reported.
    std::unique_ptr<FirebirdServer> server_;
    // Home, configuration and data folder of the host program, which keeps the settings of whoever
    // runs the test out of it.
    QTemporaryDir home_;
    const QString other_ = QStringLiteral("OUTRO");
    const QString otherPassword_ = QStringLiteral("Outra%1").arg(QCoreApplication::applicationPid());
};

// The order counts: the second user must exist before the role is granted to it, and the owner
// needs its right to create databases before a test restores. An exception becomes a test failure
// here instead of leaving the slot.
void ServerBackupTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    try {
        server_ = std::make_unique<FirebirdServer>();
        server_->addUser(other_, otherPassword_);
        // A plain user creates databases, and so restores, only with this right.
        server_->changeSecurity(QStringLiteral("GRANT CREATE DATABASE TO USER %1;").arg(server_->user()));
        // The row holds what a careless copy would alter: accented letters, a carriage return with
        // line feed inside the note, a photo's text and an amount with a fraction.
        server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, DESCRICAO, OBSERVACAO, FOTO, VALOR_COMPRA) "
                                        "VALUES ('ABC-1234', 'Caminhão', 'nota ' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                                        "'ação', '/9j/4AAQSkZJRgABAQ==', 45000.5)"));
        server_->execute(QStringLiteral("INSERT INTO MOTORISTA (NOME, HABILITACAO) VALUES ('JOSÉ', 'AB')"));
        // The role on the fleet's tables is the one right given to this user; otherUserIsRefused
        // relies on it having no more.
        server_->execute(QStringLiteral("GRANT FROTA_USUARIO TO USER %1").arg(other_));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void ServerBackupTest::cleanupTestCase()
{
    server_.reset();
}

// Runs the host program to its end without a display and returns its exit code and text. The login
// travels in ISC_USER and ISC_PASSWORD, so the arguments show no password.
HostRun ServerBackupTest::frota(const QStringList& arguments, const QString& user, const QString& password)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    process.setProcessEnvironment(env);
    // Both streams land in one text, so a test need not know which of them a message was written
    // to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(FROTA_HOST_PROGRAM), arguments);
    HostRun run;
    // Also false when the program could not be started at all; that run gets the same text and
    // keeps the exit code -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = QStringLiteral("frota did not finish");
        return run;
    }
    // After a crash exitCode() means nothing, so the run is marked with -1 instead.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

void ServerBackupTest::backupAndRestoreFromTheCommandLine()
{
    // The file is a path on the server.
    const HostRun backedUp = frota({"--backup", server_->databaseUrl(), onServer("cli.fbk")}, server_->user(),
                                   server_->password());
    QCOMPARE(backedUp.exitCode, 0);
    // The counts are those of the seed rows; vehicles or drivers left behind by another test would
    // change this sentence.
    QVERIFY2(backedUp.output.contains("Ela contém 1 veículo e 1 motorista; tamanho:"), qPrintable(backedUp.output));
    QVERIFY(QFile::exists(onServer("cli.fbk")));

    const HostRun restored = frota({"--restore", onServer("cli.fbk"), url("cli.fdb")}, server_->user(), server_->password());
    QCOMPARE(restored.exitCode, 0);
    QVERIFY2(restored.output.contains("com 1 veículo e 1 motorista"), qPrintable(restored.output));
    QCOMPARE(fleetRows(url("cli.fdb"), server_->user(), server_->password()),
             fleetRows(server_->databaseUrl(), server_->user(), server_->password()));

    // Never over an existing database.
    const HostRun again = frota({"--restore", onServer("cli.fbk"), url("cli.fdb")}, server_->user(), server_->password());
    QVERIFY(again.exitCode != 0);
    // Tells the intended refusal apart from a crash or a timeout, which would pass the exit code
    // check as well.
    QVERIFY2(again.output.contains("já existe. Ele não será substituído"), qPrintable(again.output));
}

// Crosses the two tools in both directions: gbak restores nossa.fbk, which BackupJob wrote, and
// BackupJob restores gbak.fbk, which gbak wrote from the original database. Both results must hold
// the source's rows.
void ServerBackupTest::gbakInterop()
{
    if (!QFile::exists(QString::fromLatin1(kGbak)))
        QSKIP("gbak is missing (package firebird3.0-utils)");
    BackupJob::backup(owner(server_->databaseUrl()), onServer("nossa.fbk"));
    // With the service manager's address gbak leaves the work to the server, which opens the files
    // itself, just as it does for BackupJob.
    const QString service = QStringLiteral("localhost/%1:service_mgr").arg(server_->port());
    QProcess gbak;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these two variables the login can come only from the arguments below.
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    gbak.setProcessEnvironment(env);
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(QString::fromLatin1(kGbak), {"-c", "-se", service, "-user", server_->user(), "-password",
                                            server_->password(), onServer("nossa.fbk"), onServer("gbak.fdb")});
    QVERIFY(gbak.waitForFinished(60000));
    QVERIFY2(gbak.exitCode() == 0, gbak.readAll().constData());
    // The same QProcess starts again with its environment and merged channels kept; that needs the
    // first run to have ended, which the wait above made certain.
    gbak.start(QString::fromLatin1(kGbak), {"-b", "-se", service, "-user", server_->user(), "-password",
                                            server_->password(), server_->databaseFile(), onServer("gbak.fbk")});
    QVERIFY(gbak.waitForFinished(60000));
    QVERIFY2(gbak.exitCode() == 0, gbak.readAll().constData());
    BackupJob::restore(onServer("gbak.fbk"), owner(url("degbak.fdb")));

    const QStringList rows = fleetRows(server_->databaseUrl(), server_->user(), server_->password());
    QCOMPARE(fleetRows(url("gbak.fdb"), server_->user(), server_->password()), rows);
    QCOMPARE(fleetRows(url("degbak.fdb"), server_->user(), server_->password()), rows);
}

// Another client saves a vehicle and its driver per transaction meanwhile.
void ServerBackupTest::consistentWhileAnotherWindowSaves()
{
    // The two flags are shared between threads: the test sets stop and the writer reads it, the
    // writer raises saved and the test waits on it.
    std::atomic_bool stop{false};
    std::atomic_int saved{0};
    std::thread writer([&] {
        DbSession session(server_->databaseUrl(), server_->user(), server_->password());
        // The upper limit ends the writer even if nobody sets stop.
        for (int i = 0; !stop && i < 3000; ++i) {
            session.query.clearSql();
            // One block with both inserts, committed as a whole: a consistent view of the database
            // sees the vehicle and its driver, or neither.
            session.query.addSql(QStringLiteral("EXECUTE BLOCK AS BEGIN"));
            // Padded to seven digits: i = 12 gives the plate S0000012, while the driver's name is
            // S12.
            session.query.addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES ('S%1');").arg(i, 7, 10, QLatin1Char('0')));
            session.query.addSql(QStringLiteral("INSERT INTO MOTORISTA (NOME) VALUES ('S%1');").arg(i));
            session.query.addSql(QStringLiteral("END"));
            session.query.execSql();
            session.transaction.commit();
            session.transaction.start();
            // Raised after the commit, so it counts pairs that other connections can already see.
            ++saved;
        }
    });
    // The backup starts with at least 30 pairs stored and the writer still at work.
    while (saved < 30)
        QThread::msleep(5);
    BackupJob::Summary summary;
    try {
        summary = BackupJob::backup(owner(server_->databaseUrl()), onServer("durante.fbk"));
    } catch (...) {
        // A std::thread that is destroyed before it is joined ends the whole program, so the
        // writer is stopped and joined on this way out too.
        stop = true;
        writer.join();
        throw;
    }
    stop = true;
    writer.join();
    // At least 30 pairs and the seed vehicle make 31.
    QVERIFY(summary.vehicles > 30);
    // The seed is one of each and each transaction adds one of each, so unequal counts would mean
    // that the copy caught half a transaction.
    QCOMPARE(summary.drivers, summary.vehicles);
    QVERIFY(summary.bytes > 0);
    // Neither seed row begins with S, so both survive.
    server_->execute(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA STARTING WITH 'S'"));
    server_->execute(QStringLiteral("DELETE FROM MOTORISTA WHERE NOME STARTING WITH 'S'"));
}

// A copy cut to half its size must be reported as truncated, and the database begun from it must
// not remain.
void ServerBackupTest::truncatedCopyLeavesNothing()
{
    BackupJob::backup(owner(server_->databaseUrl()), onServer("inteira.fbk"));
    QFile::copy(onServer("inteira.fbk"), onServer("cortada.fbk"));
    QFile::resize(onServer("cortada.fbk"), QFileInfo(onServer("inteira.fbk")).size() / 2);
    try {
        BackupJob::restore(onServer("cortada.fbk"), owner(url("cortada.fdb")));
        QFAIL("restored a truncated copy");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::Truncated));
    }
    QVERIFY(!QFile::exists(onServer("cortada.fdb")));

    // Refused before it began (here a foreign file given for an existing
    // database): what was there stays.
    const QStringList rows = fleetRows(server_->databaseUrl(), server_->user(), server_->password());
    QVERIFY_THROWS_EXCEPTION(EServiceError, BackupJob::restore(server_->databaseFile(), owner(server_->databaseUrl())));
    // The same cut copy, now aimed at a database that exists: here nothing may be removed after
    // the failure.
    QVERIFY_THROWS_EXCEPTION(EServiceError, BackupJob::restore(onServer("cortada.fbk"), owner(server_->databaseUrl())));
    QCOMPARE(fleetRows(server_->databaseUrl(), server_->user(), server_->password()), rows);
}

// Fills the driver table so that the backup has work left when the cancel comes.
void ServerBackupTest::cancelOnTheServer()
{
    QStringList digits;
    for (int d = 0; d < 10; ++d)
        digits << QStringLiteral("SELECT %1 AS X FROM RDB$DATABASE").arg(d);
    const QString digit = QStringLiteral("(%1)").arg(digits.join(QStringLiteral(" UNION ALL ")));
    // Five tables of ten digits joined give 100000 rows, C0 to C99999; the digits 1, 2, 3, 4, 5
    // make 10000 + 2000 + 300 + 40 + 5, so C12345.
    server_->execute(QStringLiteral("INSERT INTO MOTORISTA (NOME) SELECT 'C' || (A.X * 10000 + B.X * 1000 + C.X * 100 "
                                    "+ D.X * 10 + E.X) FROM %1 A CROSS JOIN %1 B CROSS JOIN %1 C CROSS JOIN %1 D "
                                    "CROSS JOIN %1 E")
                         .arg(digit));
    std::atomic_bool cancel{false};
    try {
        // The first progress report raises the flag whose address the job was given, so the cancel
        // falls into a running backup and not before it.
        BackupJob::backup(
            owner(server_->databaseUrl()), onServer("cancelada.fbk"),
            [&](int, const QString&) { cancel = true; }, &cancel);
        QFAIL("a cancelled backup succeeded");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::Cancelled));
    }
    // Leaves the seed driver alone, the 1 that the last backup must count.
    server_->execute(QStringLiteral("DELETE FROM MOTORISTA WHERE NOME STARTING WITH 'C'"));
    // The server's attachment for it is gone: the database backs up again.
    QCOMPARE(BackupJob::backup(owner(server_->databaseUrl()), onServer("depois.fbk")).drivers, 1);
}

// Covers three refusals: a user who is neither owner nor SYSDBA makes no copy, nobody's copy lands
// on the database itself, and a user without the right to create databases restores nothing.
void ServerBackupTest::otherUserIsRefused()
{
    const DatabaseLogin other{server_->databaseUrl(), other_, otherPassword_};
    try {
        BackupJob::backup(other, onServer("outro.fbk"));
        QFAIL("a user with the fleet role only backed up the database");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::NoPermission));
        QCOMPARE(BackupJob::backupFailureText(error, other, onServer("outro.fbk")),
                 QStringLiteral("Só o SYSDBA ou o dono do banco podem fazer a cópia de segurança de \"%1\"; o usuário "
                                "OUTRO não pode.")
                     .arg(server_->databaseUrl()));
    }
    QVERIFY(!QFile::exists(onServer("outro.fbk")));

    // Not even the owner writes a copy over the database itself.
    const QStringList rows = fleetRows(server_->databaseUrl(), server_->user(), server_->password());
    const HostRun over = frota({"--backup", server_->databaseUrl(), server_->databaseFile()}, server_->user(),
                               server_->password());
    QVERIFY(over.exitCode != 0);
    QVERIFY2(over.output.contains("A cópia não pode ser gravada sobre o próprio banco de dados."), qPrintable(over.output));
    QCOMPARE(fleetRows(server_->databaseUrl(), server_->user(), server_->password()), rows);
    // Nor through a folder that links to the database's: the server refuses.
    QVERIFY(QFile::link(server_->folder(), onServer("atalho")));
    // The link gives the database file a second path, so comparing the two names as text would not
    // find them equal.
    const HostRun linked = frota({"--backup", server_->databaseUrl(), onServer("atalho/frota.fdb")}, server_->user(),
                                 server_->password());
    QVERIFY(linked.exitCode != 0);
    QVERIFY2(linked.output.contains("A cópia não pode ser gravada sobre o próprio banco de dados."), qPrintable(linked.output));
    QCOMPARE(fleetRows(server_->databaseUrl(), server_->user(), server_->password()), rows);

    // The owner makes this copy, so the file is good and the refusal below can only concern the
    // right to create the target.
    BackupJob::backup(owner(server_->databaseUrl()), onServer("para-outro.fbk"));
    const DatabaseLogin target{url("do-outro.fdb"), other_, otherPassword_};
    const HostRun restored = frota({"--restore", onServer("para-outro.fbk"), target.database}, other_, otherPassword_);
    QVERIFY(restored.exitCode != 0);
    QVERIFY2(restored.output.contains("O usuário OUTRO não pode criar bancos de dados neste servidor"),
             qPrintable(restored.output));
    QVERIFY(!QFile::exists(onServer("do-outro.fdb")));
}

// The test process itself needs no windows; frota() gives the host program its offscreen platform.
QTEST_GUILESS_MAIN(ServerBackupTest)
#include "test_server_backup.moc"
