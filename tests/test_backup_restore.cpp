// Backup and restore through the engine's service on the embedded engine:
// what a copy holds, gbak's view of it, and what a bad file leaves behind.
#include "host/backup_dialog.h"
#include "host/backup_files.h"
#include "host/backup_job.h"
#include "host/close_copy.h"
#include "host/close_copy_log.h"
#include "host/demo_fleet.h"
#include "host/host_options.h"
#include "host/restore_dialog.h"
#include "support/fleet_rows.h"
#include "support/modal_boxes.h"
#include "support/temp_database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const char* const kGbak = "/usr/bin/gbak";

DatabaseLogin local(const QString& path)
{
    return {path, kUser, QString()};
}

// The demo fleet (photos, notes) plus the awkward rows: NULLs, Windows-1252
// text, a note of several lines.
void fillFleet(TempDatabase& database)
{
    // The vehicle and the driver added below are counted in the 26 vehicles and 9 drivers that the
    // tests expect from a filled database.
    DemoFleet::add(database.path(), kUser, QString());
    database.insertVehicle({{"PLACA", "ÇÃO-0001"},
                            {"DESCRICAO", "Caminhão"},
                            {"OBSERVACAO", QStringLiteral("linha 1\r\nação – “aspas” €")},
                            {"FOTO", QVariant()},
                            {"VALOR_COMPRA", 1234.5678}});
    database.execute(QStringLiteral("INSERT INTO MOTORISTA (NOME) VALUES ('JOSÉ SEM DATAS')"));
}

// Names come in QDir's default order, by name, so they compare directly with a literal list.
// Folders, and links to folders, are left out: the config and data folders that init() points to
// inside dir_, or a link such as "atalho", do not show up.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What a backup or a restore makes before its file is whole.
QStringList partialFilesIn(const QString& folder)
{
    // QDir::Hidden is needed for the pattern to match at all, as the names begin with a dot.
    return QDir(folder).entryList({QStringLiteral(".frota-*")}, QDir::Files | QDir::Hidden);
}

// The mask 07777 drops the file type and keeps the permission bits, so a plain file of mode
// rw------- gives 0600. A failed stat() gives -1, which equals no mode.
int permissionsOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Gives the program's exit code, or -1 if it did not start, crashed or ran for more than two
// minutes. Its two output streams are merged into output, which stays as it was when the wait
// fails.
int runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// Every test function, and every data row, starts in a new dir_. Most tests call BackupJob in this
// process on a TempDatabase and then look at the files left in dir_. The command line, the kill
// and part of the copy at close run the real frota program instead, which inherits the environment
// that init() sets. Expected failures are checked twice: by the ServiceFault and by the Portuguese
// text made from it.
class TestBackupRestore : public QObject {
    Q_OBJECT

private slots:
    void init();

    void roundTripKeepsEveryRow();
    void gbakInterop_data();
    void gbakInterop();
    void consistentWhileSaving();
    void badBackupFiles_data();
    void badBackupFiles();
    void cancelLeavesNoFile();
    void restoreReplacesOnlyWhenWhole();
    void neverOverTheDatabase_data();
    void neverOverTheDatabase();
    void restoreNeverOverItsCopy();
    void copiesAreTheOwnersAlone();
    void killedMidwayLeavesNothing_data();
    void killedMidwayLeavesNothing();
    void rotation_data();
    void rotation();
    void copyAtClose();
    void failedCopyAtCloseIsKept();
    void commandLineOptions_data();
    void commandLineOptions();
    void commandLine();
    void backupDialog();
    void restoreDialogRefusesOpenDatabase();
    void restoreDialogOffersToConnect();

private:
    // Replaced by init(), which thereby deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestBackupRestore::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Settings and the copies folder stay inside the test's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->filePath("config")));
    // The default folder for copies is found through this one: copyAtClose() expects it at
    // data/frota/copias.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->filePath("data")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_->filePath("state")));
    // Drops what an earlier test stored, such as the other folder and the switched-off copy that
    // copyAtClose() leaves.
    QSettings().clear();
}

// The reference for the other tests: a copy and its restore, with both summaries, the progress and
// the rows compared.
void TestBackupRestore::roundTripKeepsEveryRow()
{
    TempDatabase source;
    fillFleet(source);
    const QString file = dir_->filePath("copia.fbk");
    QList<int> percents;
    const BackupJob::Summary backedUp = BackupJob::backup(local(source.path()), file, [&](int percent, const QString&) {
        percents << percent;
    });
    QCOMPARE(backedUp.vehicles, 26);
    QCOMPARE(backedUp.drivers, 9);
    // The summary's size is that of the finished file on disk.
    QCOMPARE(backedUp.bytes, QFileInfo(file).size());
    QVERIFY(backedUp.bytes > 0);
    // The bar only moves forward and ends full.
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100);
    int highest = 0;
    for (int percent : percents) {
        // A negative percent is let through and does not lower the mark, since std::max keeps the
        // highest: 40, -1, 45 passes, while 40, 30 fails.
        QVERIFY2(percent < 0 || percent >= highest, qPrintable(QString::number(percent)));
        highest = std::max(highest, percent);
    }

    const QString restored = dir_->filePath("restaurado.fdb");
    const BackupJob::Summary summary = BackupJob::restore(file, local(restored));
    QCOMPARE(summary.vehicles, 26);
    QCOMPARE(summary.drivers, 9);
    const QStringList before = fleetRows(source.path(), kUser);
    // 26 vehicles and 9 drivers, one entry each. Without this check two empty lists would compare
    // equal below.
    QCOMPARE(before.size(), 35);
    QCOMPARE(fleetRows(restored, kUser), before);
    // Only the database itself is left beside it.
    QCOMPARE(filesIn(dir_->path()), QStringList({"copia.fbk", "restaurado.fdb"}));
}

void TestBackupRestore::gbakInterop_data()
{
    QTest::addColumn<bool>("oursFirst");
    QTest::newRow("gbak restores our backup") << true;
    QTest::newRow("we restore gbak's backup") << false;
}

// One row writes with BackupJob and reads with gbak, the other the reverse, so a mistake that our
// own writer and reader share cannot hide.
void TestBackupRestore::gbakInterop()
{
    QFETCH(bool, oursFirst);
    if (!QFile::exists(QString::fromLatin1(kGbak)))
        QSKIP("gbak is missing (package firebird3.0-utils)");
    TempDatabase source;
    fillFleet(source);
    const QString file = dir_->filePath("copia.fbk");
    const QString restored = dir_->filePath("restaurado.fdb");
    QString output;
    if (oursFirst) {
        BackupJob::backup(local(source.path()), file);
        // -c creates a database from a copy, and -b below makes a copy. An exit code of 0 is
        // required first, and gbak's own output is shown if the restored file is missing.
        QCOMPARE(runProgram(QString::fromLatin1(kGbak), {"-c", "-user", kUser, file, restored}, &output), 0);
    } else {
        QCOMPARE(runProgram(QString::fromLatin1(kGbak), {"-b", "-user", kUser, source.path(), file}, &output), 0);
        const BackupJob::Summary summary = BackupJob::restore(file, local(restored));
        QCOMPARE(summary.vehicles, 26);
    }
    QVERIFY2(QFile::exists(restored), qPrintable(output));
    QCOMPARE(fleetRows(restored, kUser), fleetRows(source.path(), kUser));
}

// Each save writes a vehicle and its driver in one transaction: a snapshot
// has as many of one as of the other.
void TestBackupRestore::consistentWhileSaving()
{
    TempDatabase source;
    // Both are shared with the writer thread, hence atomic: stop ends its loop, and saved tells
    // this thread how far it has got.
    std::atomic_bool stop{false};
    std::atomic_int saved{0};
    std::thread writer([&] {
        DbSession session(source.path(), kUser);
        // The limit of 5000 ends the thread by itself if stop is slow to come.
        for (int i = 0; !stop && i < 5000; ++i) {
            session.query.clearSql();
            // One EXECUTE BLOCK carries both inserts, and the commit below makes them visible
            // together. A copy that read the two tables at different moments would show unequal
            // counts.
            session.query.addSql(QStringLiteral("EXECUTE BLOCK AS BEGIN"));
            // The number is padded to seven digits: i = 42 gives the plate T0000042. The note of
            // 2000 characters gives the backup more to read, so that more saves fall inside it.
            session.query.addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA, OBSERVACAO) VALUES ('T%1', '%2');")
                                     .arg(i, 7, 10, QLatin1Char('0'))
                                     .arg(QString(2000, QLatin1Char('x'))));
            session.query.addSql(QStringLiteral("INSERT INTO MOTORISTA (NOME) VALUES ('M%1');").arg(i));
            session.query.addSql(QStringLiteral("END"));
            session.query.execSql();
            session.transaction.commit();
            // The commit ended the transaction; the next round needs a new one.
            session.transaction.start();
            // Counted after the commit, so a value of 50 means 50 pairs that a snapshot begun
            // later must see.
            ++saved;
        }
    });
    // Makes sure that the writer is at work before the backup begins, and gives the minimum of 50
    // vehicles checked below.
    while (saved < 50)
        QThread::msleep(5);
    const QString file = dir_->filePath("copia.fbk");
    BackupJob::Summary summary;
    // The thread has to be joined on this path too: destroying a std::thread that is still
    // joinable ends the whole program. stop is set first, or the join would wait for the loop to
    // run out.
    try {
        summary = BackupJob::backup(local(source.path()), file);
    } catch (...) {
        stop = true;
        writer.join();
        throw;
    }
    stop = true;
    writer.join();
    // These checks come after the join because a failed QVERIFY returns from the function at once.
    QVERIFY(summary.vehicles >= 50);
    QCOMPARE(summary.drivers, summary.vehicles);

    const QString restored = dir_->filePath("restaurado.fdb");
    BackupJob::restore(file, local(restored));
    DbSession session(restored, kUser);
    // RDB$DATABASE has a single row, so both counts come back together in one record.
    session.query.addSql(QStringLiteral("SELECT (SELECT COUNT(*) FROM VEICULOS), (SELECT COUNT(*) FROM MOTORISTA) "
                                        "FROM RDB$DATABASE"));
    session.query.open();
    QCOMPARE(session.query.field(0).asInteger(), int(summary.vehicles));
    // Compared with the vehicles on purpose: in a consistent copy the drivers are as many.
    QCOMPARE(session.query.field(1).asInteger(), int(summary.vehicles));
}

void TestBackupRestore::badBackupFiles_data()
{
    QTest::addColumn<QString>("kind");
    // The ServiceFault travels as an int, a type that test data can hold without being registered.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("words");
    QTest::newRow("cut in half") << "half" << int(ServiceFault::Truncated) << "está incompleta ou danificada";
    QTest::newRow("cut after the header") << "header" << int(ServiceFault::Truncated) << "está incompleta ou danificada";
    QTest::newRow("a text file") << "text" << int(ServiceFault::NotABackup) << "não é uma cópia de segurança";
    QTest::newRow("an empty file") << "empty" << int(ServiceFault::NotABackup) << "não é uma cópia de segurança";
    QTest::newRow("a database, not its backup") << "database" << int(ServiceFault::NotABackup)
                                                << "não é uma cópia de segurança";
}

void TestBackupRestore::badBackupFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, fault);
    QFETCH(QString, words);
    TempDatabase source;
    fillFleet(source);
    // The copies live in a folder of their own, so that dir_ starts empty and everything found
    // there at the end came from the failed restore.
    QTemporaryDir copies;
    const QString good = copies.filePath("boa.fbk");
    BackupJob::backup(local(source.path()), good);
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();

    // Stays empty for the "empty" row, which matches none of the branches below.
    QByteArray bad;
    if (kind == "half")
        bad = whole.left(whole.size() / 2);
    else if (kind == "header")
        bad = whole.left(600);
    else if (kind == "text")
        bad = "placa;descricao\nABC-1234;Gol\n";
    else if (kind == "database") {
        QFile db(source.path());
        QVERIFY(db.open(QIODevice::ReadOnly));
        bad = db.readAll();
    }
    const QString file = copies.filePath("ruim.fbk");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bad);
    // Closing writes out what QFile still buffers; the restore opens the file by its name and must
    // find all of it.
    out.close();

    const QString target = dir_->filePath("novo.fdb");
    try {
        BackupJob::restore(file, local(target));
        QFAIL("restored a bad file");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), fault);
        const QString text = BackupJob::restoreFailureText(error, local(target), file);
        QVERIFY2(text.contains(words), qPrintable(text));
        // Asked of every row, whatever the cause: the user must learn that no database came of it.
        QVERIFY2(text.contains("Nenhum banco de dados foi criado."), qPrintable(text));
    }
    // filesIn() lists hidden files too, so this covers both novo.fdb and a partial file.
    QCOMPARE(filesIn(dir_->path()), QStringList());
}

// The first progress report sets the flag, so the cancel falls while the backup is under way. The
// 10000 vehicles leave work to be done after that report; with a few rows the backup could end
// before the flag is looked at.
void TestBackupRestore::cancelLeavesNoFile()
{
    TempDatabase source;
    source.insertNumberedVehicles(10000);
    const QString file = dir_->filePath("copia.fbk");
    // Atomic because the backup reads it while the callback may set it from another thread.
    std::atomic_bool cancel{false};
    try {
        BackupJob::backup(
            local(source.path()), file, [&](int, const QString&) { cancel = true; }, &cancel);
        QFAIL("a cancelled backup succeeded");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::Cancelled));
        QCOMPARE(BackupJob::backupFailureText(error, local(source.path()), file),
                 QStringLiteral("Cópia de segurança cancelada. Nenhum arquivo foi gravado."));
    }
    QCOMPARE(filesIn(dir_->path()), QStringList());
    // The database is free again: another backup goes through.
    QCOMPARE(BackupJob::backup(local(source.path()), file).vehicles, 10000);
}

void TestBackupRestore::restoreReplacesOnlyWhenWhole()
{
    TempDatabase source;
    fillFleet(source);
    const QString file = dir_->filePath("copia.fbk");
    BackupJob::backup(local(source.path()), file);
    const QString target = dir_->filePath("existente.fdb");
    // Plain text rather than a database: what counts is that a file exists there, not what it
    // holds.
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("notas importantes");
    existing.close();

    // Without asking: refused, the file untouched.
    QVERIFY_THROWS_EXCEPTION(EServiceError, BackupJob::restore(file, local(target)));
    // Opened again by name, so it reads whatever now stands at that path, even if the old file had
    // been swapped for another.
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("notas importantes"));
    existing.close();

    // A bad copy, even when asked to replace, leaves the old file.
    const QString bad = dir_->filePath("ruim.fbk");
    // Cuts a duplicate, as the whole copy is still needed for the last restore.
    QFile::copy(file, bad);
    QFile::resize(bad, 2000);
    // The third argument allows the replacement. The old file must still stay until the new
    // database is complete, and this copy ends after 2000 bytes.
    QVERIFY_THROWS_EXCEPTION(EServiceError, BackupJob::restore(bad, local(target), true));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("notas importantes"));
    existing.close();

    // With a whole copy and the same permission the text file gives way to the database.
    BackupJob::restore(file, local(target), true);
    QCOMPARE(fleetRows(target, kUser), fleetRows(source.path(), kUser));
    // The two copies are still there, and no hidden file remains from the three restores.
    QCOMPARE(filesIn(dir_->path()), QStringList({"copia.fbk", "existente.fdb", "ruim.fbk"}));
}

void TestBackupRestore::neverOverTheDatabase_data()
{
    // How the copy's path reaches the database's file; made in the test's
    // folder from the database's folder and name.
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder that is a symbolic link to its folder") << "symlink folder";
    QTest::newRow("a name that is a symbolic link to it") << "symlink file";
    QTest::newRow("a hard link") << "hard link";
    QTest::newRow("..") << "dotdot";
    QTest::newRow("a bind mount of its folder") << "bind mount";
}

// A backup through such a path used to write the copy over the database.
void TestBackupRestore::neverOverTheDatabase()
{
    // Each row reaches the same database file by a path whose text differs from the one in the
    // login, so comparing the two strings would not find them equal.
    QFETCH(QString, how);
    TempDatabase source;
    source.insertNumberedVehicles(5);
    const QFileInfo database(source.path());
    const QString folder = database.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    QString target;
    QByteArray mounted;
    // Runs on every way out, including a failed check or a QSKIP. Left mounted, the folder would
    // be entered when dir_ is deleted, and the database's own files would go with it. Being
    // declared after source, it also runs before source is destroyed.
    const auto unmount = qScopeGuard([&] {
        if (!mounted.isEmpty())
            ::umount(mounted.constData());
    });
    if (how == "symlink folder") {
        QVERIFY(QFile::link(folder, dir_->filePath("atalho")));
        target = dir_->filePath("atalho/" + database.fileName());
    } else if (how == "symlink file") {
        QVERIFY(QFile::link(database.filePath(), dir_->filePath("copia.fbk")));
        target = dir_->filePath("copia.fbk");
    } else if (how == "hard link") {
        target = dir_->filePath("ligado.fbk");
        // A hard link is a second name for the same file, with no link to follow: both names
        // resolve to themselves, and only the identity of the file shows that they are one.
        QCOMPARE(::link(QFile::encodeName(database.filePath()).constData(), QFile::encodeName(target).constData()), 0);
    } else if (how == "dotdot") {
        // The folder must exist, since the system walks through "sub" before it goes back up.
        QVERIFY(QDir(folder).mkdir("sub"));
        target = folder + "/sub/../" + database.fileName();
    } else {
        // As with the hard link, resolving symbolic links does not lead from this path to the
        // database's own.
        QVERIFY(QDir(dir_->path()).mkdir("montado"));
        const QByteArray mountPoint = QFile::encodeName(dir_->filePath("montado"));
        if (::mount(folderName.constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("no bind mount here (needs root or CAP_SYS_ADMIN)");
        // Set only once the mount has worked, so that the guard above does not unmount a folder
        // that was not mounted.
        mounted = mountPoint;
        target = dir_->filePath("montado/" + database.fileName());
    }
    // Taken beforehand, to compare with the rows after the refused backup and again after the two
    // dialogs.
    const QStringList rows = fleetRows(source.path(), kUser);
    try {
        BackupJob::backup(local(source.path()), target);
        QFAIL("a copy was written over the database");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::AlreadyExists));
        QCOMPARE(BackupJob::backupFailureText(error, local(source.path()), target),
                 QStringLiteral("A cópia não pode ser gravada sobre o próprio banco de dados."));
    }
    QCOMPARE(fleetRows(source.path(), kUser), rows);
    // A partial file is made in the folder of its target, which for the folder link, the ".." and
    // the bind mount is the database's folder.
    QCOMPARE(partialFilesIn(folder), QStringList());

    // Nor the host's dialog, nor the restore over the database in use.
    BackupDialog backup(local(source.path()));
    backup.fileEdit()->setText(target);
    RestoreDialog restore(local(source.path()));
    // No such file exists: the restore dialog has to refuse the target before it minds whether the
    // copy can be read.
    restore.fileEdit()->setText(dir_->filePath("qualquer.fbk"));
    restore.databaseEdit()->setText(target);
    // Made before the calls to accept(), whose message boxes are modal and would otherwise wait
    // for a user.
    ModalBoxes boxes;
    backup.accept();
    restore.accept();
    // One box from each dialog, in the order of the calls: the backup's first, the restore's last.
    QCOMPARE(boxes.texts().size(), 2);
    QCOMPARE(boxes.texts().first(), QStringLiteral("A cópia não pode ser gravada sobre o próprio banco de dados."));
    QVERIFY2(boxes.texts().last().contains("é o banco de dados em uso"), qPrintable(boxes.texts().last()));
    QVERIFY(!backup.running() && !restore.running());
    QCOMPARE(fleetRows(source.path(), kUser), rows);
}

// Asked to replace, a restore whose new database is the copy itself would
// put the database where its only copy was.
void TestBackupRestore::restoreNeverOverItsCopy()
{
    TempDatabase source;
    source.insertNumberedVehicles(5);
    const QString file = dir_->filePath("copia.fbk");
    BackupJob::backup(local(source.path()), file);
    // The copy's bytes before the attempt, to compare with the file afterwards.
    const QByteArray copy = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The link points to the folder that holds it, so atalho/copia.fbk and copia.fbk are one file
    // under two paths.
    QVERIFY(QFile::link(dir_->path(), dir_->filePath("atalho")));
    const QString target = dir_->filePath("atalho/copia.fbk");
    try {
        // Replacing is allowed here, so the refusal cannot come from the file merely existing; it
        // has to come from target and copy being the same file.
        BackupJob::restore(file, local(target), true);
        QFAIL("the copy was replaced by the database restored from it");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::AlreadyExists));
    }
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), copy);

    RestoreDialog dialog(local(source.path()));
    dialog.fileEdit()->setText(file);
    dialog.databaseEdit()->setText(target);
    ModalBoxes boxes;
    dialog.accept();
    // A single box: the dialog refuses outright and does not ask first whether to replace the
    // file.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts().first(), QStringLiteral("\"%1\" é a própria cópia que seria restaurada. A restauração nunca a "
                                                   "substitui; escolha outro nome para o banco novo.")
                                        .arg(target));
    QCOMPARE(partialFilesIn(dir_->path()), QStringList());
}

// They hold the whole fleet: no other account reads them, whatever the umask.
void TestBackupRestore::copiesAreTheOwnersAlone()
{
    TempDatabase source;
    source.insertNumberedVehicles(5);
    // With a mask of 0 the system takes no permission away, so a mode of 0600 can only come from
    // the code that makes the file. The mask belongs to the whole process; the guard puts it back
    // however the test ends.
    const mode_t saved = ::umask(0);
    const auto restoreUmask = qScopeGuard([saved] { ::umask(saved); });
    const QString file = dir_->filePath("copia.fbk");
    BackupJob::backup(local(source.path()), file);
    QCOMPARE(permissionsOf(file), 0600);
    // Also when it replaces a file that others could read.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    // A backup replaces an existing file without being told to, unlike a restore. The result must
    // have the new file's permissions and not the 0604 that the old one was just given.
    BackupJob::backup(local(source.path()), file);
    QCOMPARE(permissionsOf(file), 0600);

    QCOMPARE(CloseCopy::run(source.path()), 0);
    const QStringList copies = filesIn(BackupFiles::defaultFolder());
    // Also makes sure that copies.first() below has something to return.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(permissionsOf(QDir(BackupFiles::defaultFolder()).filePath(copies.first())), 0600);

    // A restored database is a database: its owner's and its group's.
    BackupJob::restore(file, local(dir_->filePath("restaurado.fdb")));
    // Read and write for owner and group, nothing for others, even with the mask at 0.
    QCOMPARE(permissionsOf(dir_->filePath("restaurado.fdb")), 0660);
}

void TestBackupRestore::killedMidwayLeavesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("backup") << "--backup";
    QTest::newRow("restore") << "--restore";
    QTest::newRow("copy at close") << "--close-copy";
}

// A kill -9 used to leave its hidden partial file for good, and a copy at
// close killed so was never told.
void TestBackupRestore::killedMidwayLeavesNothing()
{
    QFETCH(QString, command);
    TempDatabase source;
    // Enough rows that the work is still on when it is stopped.
    QStringList digits;
    // Builds a table of the ten digits in SQL. Joined with itself five times it gives 10 x 10 x 10
    // x 10 x 10 = 100000 drivers in one statement; the digits 1, 2, 3, 4, 5 make the name M12345.
    for (int d = 0; d < 10; ++d)
        digits << QStringLiteral("SELECT %1 AS X FROM RDB$DATABASE").arg(d);
    const QString digit = QStringLiteral("(%1)").arg(digits.join(QStringLiteral(" UNION ALL ")));
    source.execute(QStringLiteral("INSERT INTO MOTORISTA (NOME) SELECT 'M' || (A.X * 10000 + B.X * 1000 + C.X * 100 "
                                  "+ D.X * 10 + E.X) FROM %1 A CROSS JOIN %1 B CROSS JOIN %1 C CROSS JOIN %1 D "
                                  "CROSS JOIN %1 E")
                       .arg(digit));
    const QString backupFile = dir_->filePath("copia.fbk");
    if (command == "--restore")
        BackupJob::backup(local(source.path()), backupFile);
    // The folder where the partial file will show up: that of the copies at close, or dir_ for the
    // other two commands.
    const QString folder = command == "--close-copy" ? CloseCopy::folder() : dir_->path();
    // The folder for copies at close may not exist yet, and the foreign file below is written into
    // it.
    QVERIFY(QDir().mkpath(folder));
    const QStringList arguments = command == "--backup"    ? QStringList{command, source.path(), backupFile}
                                  : command == "--restore" ? QStringList{command, backupFile, dir_->filePath("novo.fdb")}
                                                           : QStringList{command, source.path()};
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Firebird takes a user and a password from these two variables when a login gives none, so
    // the tester's own must not reach the program.
    env.remove("ISC_PASSWORD");
    env.remove("ISC_USER");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(FROTA_BIN_DIR "/frota"), arguments);
    QVERIFY(process.waitForStarted());
    // A hidden file of the user's that looks alike is none of ours.
    const QString notes = QStringLiteral(".frota-minhas-notas.txt");
    QFile foreign(QDir(folder).filePath(notes));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    // True while a partial file of the program's is there. The user's notes and the files that end
    // in .trava match the pattern as well but do not count as work in progress.
    const auto writing = [&] {
        for (const QString& name : partialFilesIn(folder))
            if (name != notes && !name.endsWith(".trava"))
                return true;
        return false;
    };
    const QDeadlineTimer deadline(60000);
    // Looks every half millisecond, to catch the work soon after it begins, and gives up after a
    // minute.
    while (!writing() && !deadline.hasExpired())
        QThread::usleep(500);
    // SIGSTOP freezes the program without ending it, so it keeps what it holds open. That gives a
    // steady state in which a partial file has a living maker.
    QCOMPARE(::kill(pid_t(process.processId()), SIGSTOP), 0);
    // Looked at again because the work could have ended between the last look and the signal.
    QVERIFY2(writing(), "the work ended before it could be stopped");

    // Its maker still holds it.
    BackupJob::removeUnfinished(folder);
    QVERIFY(writing());
    // A copy whose process is alive, even stopped, is not yet a failure.
    QVERIFY(CloseCopyLog::takeLastFailure().isEmpty());

    ::kill(pid_t(process.processId()), SIGKILL);
    // SIGKILL also ends a stopped process. Waiting for it makes sure that it is gone before the
    // clean-up runs again.
    QVERIFY(process.waitForFinished(10000));
    // The killed program had no chance to tidy up, so the partial file is still there for
    // removeUnfinished() to find.
    QVERIFY(writing());
    BackupJob::removeUnfinished(folder);
    // The user's notes survive, and nothing else does: the .trava files that writing() passes over
    // must be gone too.
    QCOMPARE(partialFilesIn(folder), QStringList{notes});
    QVERIFY(!QFile::exists(dir_->filePath("novo.fdb")));
    // Only a copy at close is reported afterwards; for the two other commands the same kill must
    // leave no message.
    const QString failure = CloseCopyLog::takeLastFailure();
    if (command == "--close-copy") {
        QVERIFY2(failure.contains("feita ao fechar, não terminou"), qPrintable(failure));
        QFile log(CloseCopyLog::path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains("FALHOU: A cópia de segurança"));
    } else {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

void TestBackupRestore::rotation_data()
{
    QTest::addColumn<QList<int>>("hoursAgo");
    QTest::addColumn<QList<int>>("kept");
    // Twice a day for three weeks: the last 7, and the newest copy of each
    // older week.
    QList<int> twiceADay;
    // Ages from 0 to 492 hours in steps of 12, which makes 42 copies.
    for (int h = 0; h < 21 * 24; h += 12)
        twiceADay << h;
    // Ages 0 to 72 are the last seven. Weeks are spans of 168 hours counted back from now: 168 is
    // the newest copy of the second and 336 of the third. The copies from 84 to 156 hours go, as
    // the first week gets no extra one.
    QTest::newRow("twice a day") << twiceADay << QList<int>{0, 12, 24, 36, 48, 60, 72, 168, 336};
    // The copy 900 hours old is beyond four weeks and still stays, as it is among the last seven.
    QTest::newRow("fewer than 7") << QList<int>{1, 30, 900} << QList<int>{1, 30, 900};
    // Beyond 4 weeks only the last 7 count.
    QTest::newRow("old copies") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 700, 800, 900}
                                << QList<int>{1, 2, 3, 4, 5, 6, 7};
    // Four weeks are 672 hours. 200, 400 and 600 fall in the second, third and fourth week, one in
    // each, and stay; 800 and 1000 lie beyond and go.
    QTest::newRow("weeks 2 to 4") << QList<int>{0, 1, 2, 3, 4, 5, 6, 200, 400, 600, 800, 1000}
                                  << QList<int>{0, 1, 2, 3, 4, 5, 6, 200, 400, 600};
}

void TestBackupRestore::rotation()
{
    QFETCH(QList<int>, hoursAgo);
    QFETCH(QList<int>, kept);
    // A fixed moment, so that the ages, and the names made from them, are the same on every run.
    const QDateTime now(QDate(2026, 3, 20), QTime(18, 0));
    const QString folder = dir_->filePath("copias");
    QVERIFY(QDir().mkpath(folder));
    const QString database = "/dados/frota.fdb";
    // Every file is created right now, so the age of a copy can only be learnt from its name. A
    // failed QVERIFY in here leaves the lambda alone; the test goes on but is marked as failed.
    const auto touch = [&](const QString& name) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    for (int h : hoursAgo)
        touch(BackupFiles::closeCopyName(database, now.addSecs(-3600 * h)));
    // Copies of another database, and copies made by hand, are never touched.
    touch(BackupFiles::closeCopyName("/outro/estoque.fdb", now.addDays(-60)));
    // Sixty days old, so it would be due for removal if it counted as a copy at close. As expected
    // below leaves it out, listing it fails the test.
    touch(BackupFiles::defaultName(now.addDays(-60)));

    // Whatever the row does not keep has to be listed, with its full path.
    QStringList expected;
    for (int h : hoursAgo)
        if (!kept.contains(h))
            expected << QDir(folder).filePath(BackupFiles::closeCopyName(database, now.addSecs(-3600 * h)));
    QStringList removed = BackupFiles::copiesToRemove(folder, database, now);
    // Both lists are sorted because the order of removal does not matter.
    removed.sort();
    expected.sort();
    QCOMPARE(removed, expected);
}

void TestBackupRestore::copyAtClose()
{
    TempDatabase source;
    fillFleet(source);
    // First in this process, which needs no program to be started.
    QCOMPARE(CloseCopy::run(source.path()), 0);
    const QString folder = BackupFiles::defaultFolder();
    QCOMPARE(folder, dir_->filePath("data/frota/copias"));
    const QStringList copies = filesIn(folder);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.first().startsWith("test-ao-fechar-"), qPrintable(copies.first()));
    QVERIFY(CloseCopyLog::takeLastFailure().isEmpty());

    // In a process of its own, once this one has let go of the database, as
    // the host does at exit.
    {
        // The block closes the session before the next copy is asked for.
        DbSession session(source.path(), kUser);
        session.query.addSql(QStringLiteral("SELECT COUNT(*) FROM VEICULOS"));
        session.query.open();
    }
    // The same database is given twice and yields one copy: the folder goes from one file to two,
    // not three. The count is taken right after the call, so it has to return with the copy
    // finished.
    CloseCopy::startAfterClose({source.path(), source.path()}, QStringLiteral(FROTA_BIN_DIR "/frota"), 60000);
    QCOMPARE(filesIn(folder).size(), 2);
    QVERIFY(CloseCopyLog::takeLastFailure().isEmpty());

    // Moved in the settings, and switched off.
    CloseCopy::setFolder(dir_->filePath("outra"));
    // The new folder does not exist beforehand; the copy has to make it.
    QCOMPARE(CloseCopy::run(source.path()), 0);
    QCOMPARE(filesIn(dir_->filePath("outra")).size(), 1);
    CloseCopy::setEnabled(false);
    CloseCopy::startAfterClose({source.path()}, QStringLiteral(FROTA_BIN_DIR "/frota"), 100);
    // Still the one copy from before: switched off, the call adds none.
    QCOMPARE(filesIn(dir_->filePath("outra")).size(), 1);
}

void TestBackupRestore::failedCopyAtCloseIsKept()
{
    // Has the name of a database but not its contents, so the copy has to fail once the engine
    // opens it.
    const QString notADatabase = dir_->filePath("notas.fdb");
    QFile file(notADatabase);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("notas");
    file.close();
    QCOMPARE(CloseCopy::run(notADatabase), 1);
    // The failure leaves neither a copy nor a partial file.
    QVERIFY(filesIn(BackupFiles::defaultFolder()).isEmpty());
    const QString failure = CloseCopyLog::takeLastFailure();
    QVERIFY2(failure.startsWith(QStringLiteral("A cópia de segurança de \"%1\" feita ao fechar falhou").arg(notADatabase)),
             qPrintable(failure));
    // Shown once.
    QVERIFY(CloseCopyLog::takeLastFailure().isEmpty());
    // Reading the failure uses it up, but the log keeps its line: it is looked at after both
    // calls.
    QFile log(CloseCopyLog::path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains("FALHOU"));
}

void TestBackupRestore::commandLineOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // These three hold what the parser had filled in when it stopped, even in the rows with an
    // error: "backup without its file" still expects a.fdb as the backup, while target stays
    // empty.
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("restore");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");
    QTest::newRow("backup") << QStringList{"--backup", "a.fdb", "a.fbk"} << "a.fdb"
                            << ""
                            << "a.fbk"
                            << "";
    QTest::newRow("restore") << QStringList{"--restore", "a.fbk", "b.fdb"} << ""
                             << "a.fbk"
                             << "b.fdb"
                             << "";
    QTest::newRow("backup without its file") << QStringList{"--backup", "a.fdb"} << "a.fdb"
                                             << ""
                                             << ""
                                             << "Use: frota --backup BANCO ARQUIVO.fbk";
    QTest::newRow("restore with two targets") << QStringList{"--restore", "a.fbk", "b.fdb", "c.fdb"} << ""
                                              << "a.fbk"
                                              << ""
                                              << "Use: frota --restore ARQUIVO.fbk BANCO_NOVO";
    // Both commands are recorded before the conflict is reported, and none of the remaining files
    // becomes the target.
    QTest::newRow("both") << QStringList{"--backup", "a.fdb", "--restore", "a.fbk", "b.fdb"} << "a.fdb"
                          << "a.fbk"
                          << ""
                          << "Use --backup ou --restore, não os dois.";
    QTest::newRow("a file without a command") << QStringList{"a.fbk"} << ""
                                              << ""
                                              << ""
                                              << "Argumento inesperado: a.fbk";
}

void TestBackupRestore::commandLineOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, backup);
    QFETCH(QString, restore);
    QFETCH(QString, target);
    QFETCH(QString, error);
    // The program's name goes first, as in a real argument list, since the parser skips it.
    const HostOptions options = parseHostOptions(QStringList{"frota"} + arguments);
    QCOMPARE(options.error, error);
    QCOMPARE(options.backup, backup);
    QCOMPARE(options.restore, restore);
    QCOMPARE(options.target, target);
    // The copy at close is the host's own business.
    QVERIFY(!hostHelpText().contains("close-copy"));
    QVERIFY(hostHelpText().contains("--backup"));
}

void TestBackupRestore::commandLine()
{
    TempDatabase source;
    fillFleet(source);
    // Runs the installed command as cron would and puts its standard output, then its errors, into
    // one text. It returns -1 on a crash or a timeout. The checks for "not 0" would accept that
    // too, so each is followed by a check of the text.
    const auto frota = [&](const QStringList& arguments, QString* err) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ISC_PASSWORD");
        env.remove("ISC_USER");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(FROTA_BIN_DIR "/frota"), arguments);
        if (!process.waitForFinished(120000))
            return -1;
        *err = QString::fromLocal8Bit(process.readAllStandardError());
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        *err = out + *err;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString output;
    const QString file = dir_->filePath("cron.fbk");
    QCOMPARE(frota({"--backup", source.path(), file}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("Cópia de segurança gravada em \"%1\".\nEla contém 26 veículos e 9 "
                                            "motoristas; tamanho:")
                                 .arg(file)),
             qPrintable(output));
    // Repeating this same command below must fail: cron.fdb then exists, and the command line does
    // not ask to replace it.
    QCOMPARE(frota({"--restore", file, dir_->filePath("cron.fdb")}, &output), 0);
    QCOMPARE(fleetRows(dir_->filePath("cron.fdb"), kUser), fleetRows(source.path(), kUser));

    // Failures: non-zero and the reason in Portuguese.
    QVERIFY(frota({"--restore", file, dir_->filePath("cron.fdb")}, &output) != 0);
    QVERIFY2(output.contains("já existe. Ele não será substituído"), qPrintable(output));
    // Here the database itself is given as the copy, which must be told apart by its contents.
    QVERIFY(frota({"--restore", source.path(), dir_->filePath("outro.fdb")}, &output) != 0);
    QVERIFY2(output.contains("não é uma cópia de segurança do Firebird"), qPrintable(output));
    QVERIFY(frota({"--backup", dir_->filePath("nenhum.fdb"), dir_->filePath("nenhum.fbk")}, &output) != 0);
    QVERIFY2(output.contains("frota: "), qPrintable(output));
    // A folder that links to the database's used to take the copy over it.
    const QFileInfo database(source.path());
    const QStringList rows = fleetRows(source.path(), kUser);
    QVERIFY(QFile::link(database.absolutePath(), dir_->filePath("atalho")));
    QVERIFY(frota({"--backup", source.path(), dir_->filePath("atalho/" + database.fileName())}, &output) != 0);
    QVERIFY2(output.contains("A cópia não pode ser gravada sobre o próprio banco de dados."), qPrintable(output));
    QCOMPARE(fleetRows(source.path(), kUser), rows);
    // Neither outro.fdb nor nenhum.fbk was left by the failures. The link "atalho" is not listed
    // because it leads to a folder.
    QCOMPARE(filesIn(dir_->path()), QStringList({"cron.fbk", "cron.fdb"}));
}

void TestBackupRestore::backupDialog()
{
    TempDatabase source;
    fillFleet(source);
    BackupDialog dialog(local(source.path()));
    // The dialog proposes a file in the default folder, which init() has placed inside dir_.
    QVERIFY(dialog.fileEdit()->text().startsWith(dir_->filePath("data/frota/copias/frota-")));
    QVERIFY(dialog.fileEdit()->text().endsWith(".fbk"));
    dialog.show();
    ModalBoxes boxes;
    dialog.findChild<QPushButton*>("BtIniciar")->click();
    // The result arrives while events are handled, so the wait keeps the event loop turning, for
    // up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.result().isEmpty(), 60000);
    QVERIFY2(dialog.result().contains("26 veículos e 9 motoristas; tamanho:"), qPrintable(dialog.result()));
    QCOMPARE(boxes.titles(), QStringList({"Informação"}));
    QVERIFY(QFile::exists(dialog.fileEdit()->text()));
}

void TestBackupRestore::restoreDialogRefusesOpenDatabase()
{
    TempDatabase source;
    // The login given here is that of the database in use, against which the dialog compares the
    // target typed in.
    RestoreDialog dialog(local(source.path()));
    dialog.fileEdit()->setText(dir_->filePath("qualquer.fbk"));
    dialog.databaseEdit()->setText(source.path());
    ModalBoxes boxes;
    dialog.accept();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().first().contains("é o banco de dados em uso"), qPrintable(boxes.texts().first()));
    // The refusal comes before any work is started, so the open database is not touched.
    QVERIFY(!dialog.running());
}

void TestBackupRestore::restoreDialogOffersToConnect()
{
    TempDatabase source;
    fillFleet(source);
    const QString file = dir_->filePath("copia.fbk");
    BackupJob::backup(local(source.path()), file);
    const QString target = dir_->filePath("existente.fdb");
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    // Leaves an empty file, whose size of 0 shows below that "Não" changed nothing.
    existing.close();

    RestoreDialog dialog(local(source.path()));
    dialog.fileEdit()->setText(file);
    dialog.databaseEdit()->setText(target);
    dialog.show();
    // Asked before an existing file goes; "Não" keeps it.
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    dialog.findChild<QPushButton*>("BtIniciar")->click();
    // No waiting is needed: the question is asked within the click itself.
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().startsWith(QStringLiteral("O arquivo \"%1\" já existe.").arg(target)));
    QVERIFY(!dialog.running());
    QCOMPARE(QFileInfo(target).size(), 0);

    // "Sim" to the replacement and to connecting.
    boxes.clear();
    boxes.setAnswer(QStringLiteral("ButtonYes"));
    dialog.findChild<QPushButton*>("BtIniciar")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.result().isEmpty(), 60000);
    // After "Sim" the dialog closes by itself, a little later than the result is set.
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(dialog.connectChosen());
    // The login for the restored database, which whoever opened the dialog needs in order to
    // connect to it.
    QCOMPARE(dialog.restoredLogin().database, target);
    QCOMPARE(boxes.count(), 2);
    QVERIFY2(boxes.texts().last().endsWith("Deseja conectar ao banco restaurado?"), qPrintable(boxes.texts().last()));
    QCOMPARE(fleetRows(target, kUser), fleetRows(source.path(), kUser));
}

QTEST_MAIN(TestBackupRestore)
#include "test_backup_restore.moc"
