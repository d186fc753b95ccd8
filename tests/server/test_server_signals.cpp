// The host with the vehicle module open on a server, stopped by SIGTERM as a
// desktop logout stops it: the module detaches, the settings are saved and
// the host exits 0, also when the server no longer answers.
#include "server/server_test_helpers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

class ServerSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void sigtermWithTheModuleOpen_data();
    void sigtermWithTheModuleOpen();
};

void ServerSignalsTest::sigtermWithTheModuleOpen_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::newRow("server answering") << false;
    // The module's detach would wait for the server: the close is cut short.
    QTest::newRow("server frozen") << true;
}

void ServerSignalsTest::sigtermWithTheModuleOpen()
{
    QFETCH(bool, frozen);
    std::unique_ptr<FirebirdServer> server;
    try {
        server = std::make_unique<FirebirdServer>();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("ISC_USER"), server->user());
    env.insert(QStringLiteral("ISC_PASSWORD"), server->password());
    host.setProcessEnvironment(env);
    host.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        std::signal(SIGTERM, SIG_DFL);
    });
    host.start(QStringLiteral(FROTA_HOST_PROGRAM),
               {QStringLiteral("--database"), server->databaseUrl(), QStringLiteral("--open"), QStringLiteral("Veículos")});
    QVERIFY(host.waitForStarted());
    const QString attachments = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1")
                                    .arg(host.processId());
    // The host's login check attaches and lets go before the module
    // attaches: the module is in once an attachment stays for a second.
    const QDeadlineTimer opening(60000);
    int attachedPolls = 0;
    while (attachedPolls < 5 && !opening.hasExpired()) {
        attachedPolls = server->scalar(attachments).toInt() > 0 ? attachedPolls + 1 : 0;
        QTest::qWait(200);
    }
    QVERIFY2(attachedPolls >= 5, "the module did not attach");

    QFile environ(QStringLiteral("/proc/%1/environ").arg(host.processId()));
    QVERIFY(environ.open(QIODevice::ReadOnly));
    QVERIFY(!environ.readAll().contains(server->password().toUtf8()));

    if (frozen)
        server->freeze();
    QCOMPARE(::kill(pid_t(host.processId()), SIGTERM), 0);
    const bool ended = host.waitForFinished(60000);
    server->thaw();
    QVERIFY2(ended, "the host did not end");
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 0, host.readAllStandardError().constData());

    const QString settings = home.filePath(QStringLiteral("config/frota/frota.conf"));
    QVERIFY(QSettings(settings, QSettings::IniFormat).contains(QStringLiteral("janela/geometria")));
    if (!frozen)
        QCOMPARE(server->scalar(attachments).toInt(), 0);
}

QTEST_MAIN(ServerSignalsTest)
#include "test_server_signals.moc"
