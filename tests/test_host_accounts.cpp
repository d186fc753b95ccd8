// Two Linux accounts on one machine each use the embedded engine with their
// own lock and temporary folders, so the second is not locked out by the
// first one's files. The accounts run a copy of the host in a folder they can
// reach, wherever the checkout lies (root's home is closed to them). When the
// accounts cannot be made the test says why and exits with kSkipped, which
// CTest shows as skipped.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished(5000);
        result.output = QStringLiteral("%1 did not finish").arg(program);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

const QString kFrota = QStringLiteral(FROTA_BIN_DIR "/frota");

// CTest's SKIP_RETURN_CODE for this test.
constexpr int kSkipped = 77;
QString skippedBecause;

// An option list such as LSAN_OPTIONS whose suppressions file is copied into
// `folder`, where the accounts can read it.
QString withReachableSuppressions(const QString& options, const QString& folder)
{
    QStringList parts = options.split(QLatin1Char(':'));
    for (QString& part : parts) {
        if (!part.startsWith(QLatin1String("suppressions=")))
            continue;
        const QString copy = folder + "/lsan.supp";
        QFile::copy(part.mid(int(qstrlen("suppressions="))), copy);
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOther);
        part = "suppressions=" + copy;
    }
    return parts.join(QLatin1Char(':'));
}

} // namespace

class TestHostAccounts : public QObject {
    Q_OBJECT

private slots:
    void foldersOfTheUser_data();
    void foldersOfTheUser();
    void twoAccountsEachUseTheirOwnDatabase();

private:
    QStringList made_; // temporary accounts, removed at the end
};

void TestHostAccounts::foldersOfTheUser_data()
{
    QTest::addColumn<bool>("runtimeFolder");
    QTest::addColumn<bool>("userSetsLock");
    QTest::newRow("runtime folder") << true << false;
    QTest::newRow("no runtime folder: the cache") << false << false;
    QTest::newRow("the user's own FIREBIRD_LOCK") << true << true;
}

void TestHostAccounts::foldersOfTheUser()
{
    QFETCH(bool, runtimeFolder);
    QFETCH(bool, userSetsLock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"FIREBIRD_LOCK", "FIREBIRD_TMP", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "ISC_USER"})
        env.remove(QString::fromLatin1(name));
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    const QString runtime = dir.filePath("run");
    if (runtimeFolder) {
        QVERIFY(QDir().mkpath(runtime));
        env.insert("XDG_RUNTIME_DIR", runtime);
    }
    const QString ownLock = dir.filePath("meu-lock");
    if (userSetsLock) {
        QVERIFY(QDir().mkpath(ownLock));
        env.insert("FIREBIRD_LOCK", ownLock);
    }
    const Run created = run(kFrota, {"--create-database", dir.filePath("frota.fdb")}, env);
    QVERIFY2(created.exitCode == 0, qPrintable(created.output));

    const QString root = runtimeFolder ? runtime + "/frota/firebird" : dir.path() + "/.cache/frota/firebird";
    // The engine's lock files landed in the folder it was given.
    const QString lock = userSetsLock ? ownLock : root + "/lock";
    QVERIFY2(!QDir(lock).entryList(QDir::Files).isEmpty(), qPrintable(lock));
    QCOMPARE(QDir(root + "/lock").exists(), !userSetsLock);
    QVERIFY(QDir(root + "/tmp").exists());
    if (!userSetsLock)
        QCOMPARE(QFile::permissions(root + "/lock") & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TestHostAccounts::twoAccountsEachUseTheirOwnDatabase()
{
    if (::geteuid() != 0)
        skippedBecause = QStringLiteral("the two accounts are made with useradd, which needs root");
    else if (QStandardPaths::findExecutable("useradd").isEmpty() || QStandardPaths::findExecutable("runuser").isEmpty())
        skippedBecause = QStringLiteral("the two accounts need useradd and runuser");
    if (!skippedBecause.isEmpty())
        QSKIP(qPrintable(skippedBecause));

    // Homes and the host they run, in a folder every account can traverse.
    QTemporaryDir homes(QStringLiteral("/tmp/frota-contas-XXXXXX"));
    QVERIFY(homes.isValid());
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(homes.path(), open));
    const QString frota = homes.filePath("frota");
    QVERIFY2(QFile::copy(kFrota, frota), qPrintable(kFrota));
    QVERIFY(QFile::setPermissions(frota, open));

    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QStringList accounts{"frotaa" + suffix, "frotab" + suffix};
    for (const QString& account : accounts) {
        const QString home = homes.filePath(account);
        const Run added = run("useradd", {"-m", "-d", home, "-s", "/bin/sh", account}, QProcessEnvironment::systemEnvironment());
        QVERIFY2(added.exitCode == 0, qPrintable(added.output));
        made_ << account;
    }
    const auto removeAccounts = qScopeGuard([this] {
        for (const QString& account : std::as_const(made_))
            run("userdel", {"-r", account}, QProcessEnvironment::systemEnvironment());
        made_.clear();
    });

    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A sanitized build reads its options (and suppressions) from here.
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        if (system.contains(key))
            env.insert(key, withReachableSuppressions(system.value(key), homes.path()));
    }

    // A /tmp mounted noexec, or a policy that stops the accounts, is no fault
    // of the host: say so instead of failing.
    const Run reachable = run("runuser", {"-u", accounts.constFirst(), "--", frota, "--version"}, env);
    if (reachable.exitCode != 0) {
        skippedBecause = QStringLiteral("a new account cannot run %1: %2").arg(frota, reachable.output.trimmed());
        QSKIP(qPrintable(skippedBecause));
    }

    // One after the other, as on a shared PC: the first one's files must
    // not lock out the second.
    for (const QString& account : accounts) {
        const QString home = homes.filePath(account);
        const Run created = run("runuser", {"-u", account, "--", "env", "HOME=" + home, frota, "--create-database", home + "/frota.fdb", "--demo"},
                                env);
        QVERIFY2(created.exitCode == 0, qPrintable(account + ": " + created.output));
        QVERIFY(QFile::exists(home + "/frota.fdb"));
        QVERIFY2(QDir(home + "/.cache/frota/firebird/lock").exists(), qPrintable(home));
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestHostAccounts test;
    const int failures = QTest::qExec(&test, argc, argv);
    if (failures == 0 && !skippedBecause.isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(skippedBecause));
        return kSkipped;
    }
    return failures;
}
#include "test_host_accounts.moc"
