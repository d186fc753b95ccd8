// A backup and a restore onto a disk that fills up: their messages, and
// nothing half written left. Needs a small tmpfs of its own, so root (or a
// user allowed to mount); without one the test is skipped.
#include "host/backup_job.h"
#include "host/demo_fleet.h"
#include "support/temp_database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

namespace {

const QString kUser = QStringLiteral("SYSDBA");

// The skip that CTest reports as such (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

} // namespace

// initTestCase() mounts the small disk once and makes a source database and a good copy in other
// folders. init() then skips each test when the mount failed, and main() reads mounted() after the
// run to choose the exit code.
class TestBackupFullDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init()
    {
        if (!mounted_)
            QSKIP("no tmpfs could be mounted here");
    }
    void backupOntoFullDisk();
    void restoreOntoFullDisk();

public:
    bool mounted() const { return mounted_; }

private:
    // Hidden files are listed too, since a copy or a database still being written has a hidden
    // name.
    QStringList left() const { return QDir(disk_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir disk_;
    bool mounted_ = false;
    // Stays null when the mount failed; the tests may dereference it because init() skips them
    // first.
    std::unique_ptr<TempDatabase> source_;
    QString backup_;
    // A folder apart from disk_, so that the good copy takes none of its 256 KB.
    QTemporaryDir copies_;
};

void TestBackupFullDisk::initTestCase()
{
    QVERIFY(disk_.isValid());
    // Room for a little, not for the demo fleet's photos.
    mounted_ = ::mount("tmpfs", QFile::encodeName(disk_.path()).constData(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_)
        return;
    source_ = std::make_unique<TempDatabase>();
    DemoFleet::add(source_->path(), kUser, QString());
    backup_ = copies_.filePath("frota.fbk");
    BackupJob::backup({source_->path(), kUser, QString()}, backup_);
    // Proves that the case is real: a copy of more than 262144 bytes cannot fit on a tmpfs of that
    // size.
    QVERIFY(QFileInfo(backup_).size() > 256 * 1024);
}

void TestBackupFullDisk::cleanupTestCase()
{
    // Must come before disk_ is destroyed: a folder that is still a mount point cannot be removed.
    if (mounted_)
        ::umount(QFile::encodeName(disk_.path()).constData());
}

void TestBackupFullDisk::backupOntoFullDisk()
{
    const QString file = QDir(disk_.path()).filePath("copia.fbk");
    const DatabaseLogin login{source_->path(), kUser, QString()};
    try {
        BackupJob::backup(login, file);
        QFAIL("a backup fitted on a full disk");
    } catch (const EServiceError& error) {
        // Compared as int so that a mismatch prints both values.
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::DiskFull));
        QCOMPARE(BackupJob::backupFailureText(error, login, file),
                 QStringLiteral("Não há espaço no disco para gravar a cópia \"%1\". Nenhum arquivo foi gravado. Libere "
                                "espaço ou escolha outra pasta e tente de novo.")
                     .arg(file));
    }
    // The disk was empty at the start, so one file here, even a partial one, is a leftover.
    QCOMPARE(left(), QStringList());
}

void TestBackupFullDisk::restoreOntoFullDisk()
{
    // Only the new database goes on the small disk; the copy is read from copies_.
    const DatabaseLogin target{QDir(disk_.path()).filePath("novo.fdb"), kUser, QString()};
    try {
        BackupJob::restore(backup_, target);
        QFAIL("a restore fitted on a full disk");
    } catch (const EServiceError& error) {
        QCOMPARE(int(error.serviceFault()), int(ServiceFault::DiskFull));
        QVERIFY(BackupJob::restoreFailureText(error, target, backup_)
                    .startsWith(QStringLiteral("Não há espaço no disco para restaurar a cópia em")));
    }
    QCOMPARE(left(), QStringList());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestBackupFullDisk test;
    // QTEST_MAIN would not do here: qExec() counts failures, and skipped tests are not among them,
    // so a run with nothing tested would return 0 and look like a pass.
    const int result = QTest::qExec(&test, argc, argv);
    if (!test.mounted()) {
        std::fputs("SKIP: no tmpfs could be mounted here (needs root or CAP_SYS_ADMIN)\n", stderr);
        return kSkipped;
    }
    return result;
}

#include "test_backup_full_disk.moc"
