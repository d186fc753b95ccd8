// Two programs on one local file: the embedded engine lets only one process
// open it, so the host says so before the module opens, instead of a module
// that starts with nothing in it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestHostSharedFile : public QObject {
    Q_OBJECT

private slots:
    void fileHeldByAnotherProgram();
};

void TestHostSharedFile::fileHeldByAnotherProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString database = dir.filePath("frota.fdb");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.remove("XDG_RUNTIME_DIR");
    const auto frota = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(FROTA_BIN_DIR "/frota", arguments);
        if (!process.waitForFinished(60000))
            process.kill();
        return QString::fromLocal8Bit(process.readAll());
    };
    frota({"--create-database", database, "--demo"});
    QVERIFY(QFile::exists(database));

    // The other program: isql attaches before it reads its input, and makes
    // the output file once it reads this line.
    QProcess holder;
    holder.setProcessEnvironment(env);
    holder.start("isql-fb", {"-q", "-user", "SYSDBA", database});
    QVERIFY(holder.waitForStarted(10000));
    const QString marker = dir.filePath("attached.txt");
    holder.write(QStringLiteral("OUTPUT '%1';\n").arg(marker).toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) || holder.state() != QProcess::Running, 20000);
    QVERIFY(holder.state() == QProcess::Running);

    const QString held = frota({"--database", database, "--open", "Veículos", "--screenshot", dir.filePath("a.png")});
    QVERIFY2(held.contains("já está aberto em outro programa"), qPrintable(held));
    QVERIFY2(held.contains("servidor Firebird"), qPrintable(held));
    QVERIFY2(!held.contains("limitados"), qPrintable(held));

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(20000));
    // Free again: the module opens without a word about it.
    const QString free = frota({"--database", database, "--open", "Veículos", "--screenshot", dir.filePath("b.png")});
    QVERIFY2(!free.contains("já está aberto"), qPrintable(free));
}

QTEST_GUILESS_MAIN(TestHostSharedFile)
#include "test_host_shared_file.moc"
