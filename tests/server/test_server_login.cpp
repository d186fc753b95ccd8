// Logging in over a real Firebird server: a refused password gives the
// limited-resources start and is never shown, logged or put on a command line.
#include "server/server_test_helpers.h"

#include "registry/db/connection.h"
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <memory>

namespace {

// Writes a random 32-bit number in base 36, so 1295 gives "Erradazz". A value this unusual will
// not turn up in a log or an output by chance, which lets the tests search for it. Each call gives
// a new one, so a test has to keep the value it used.
QString wrongPassword()
{
    return QStringLiteral("Errada%1").arg(QRandomGenerator::global()->generate(), 0, 36);
}

// Linux keeps a process's arguments here, separated by zero bytes. The result is empty when the
// process is gone or the file cannot be read, so an empty result proves nothing about the
// arguments.
QByteArray commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test, and each data row, gets a new server from init() and loses it in cleanup(). Vehicles
// inserted by one test are therefore not seen by another, and the notice test can compare the
// complete text.
class ServerLoginTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dataLayerLogin_data();
    void dataLayerLogin();
    void refusedPasswordStartsWithLimitedResources();
    void hostKeepsThePasswordOffItsCommandLine();
    void noticeListsBothMonthsOverTheServer();

private:
    std::unique_ptr<FirebirdServer> server_;
};

void ServerLoginTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void ServerLoginTest::init()
{
    try {
        server_ = std::make_unique<FirebirdServer>();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

// Runs after a failed test too, so a server does not outlive the test it was made for.
void ServerLoginTest::cleanup()
{
    server_.reset();
}

// The Test Library calls this before init(), while server_ is still null. The rows therefore carry
// only a flag, and the test itself picks the password.
void ServerLoginTest::dataLayerLogin_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("the owner's password") << true;
    QTest::newRow("a wrong password") << false;
}

void ServerLoginTest::dataLayerLogin()
{
    QFETCH(bool, rightPassword);
    const QString password = rightPassword ? server_->password() : wrongPassword();
    Connection connection;
    connection.setDatabaseName(server_->databaseUrl());
    connection.params() << QStringLiteral("user_name=%1").arg(server_->user())
                        << QStringLiteral("password=%1").arg(password);
    if (rightPassword) {
        connection.open();
        QVERIFY(connection.connected());
        // Compressed both ways: a branch office's slow link carries rows and
        // photos in a fraction of their bytes.
        Transaction transaction(&connection);
        // The query works inside this transaction, which has to be started before open().
        // Afterwards they are ended from the inside out: query, transaction, connection.
        Query query(&connection, &transaction);
        // Asks the server about this very attachment, so the answer shows what was agreed on, not
        // what the client requested.
        query.addSql(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_COMPRESSED') FROM RDB$DATABASE"));
        transaction.start();
        query.open();
        QCOMPARE(query.field(0).asString(), QStringLiteral("TRUE"));
        query.close();
        transaction.commit();
        connection.close();
        return;
    }
    try {
        connection.open();
        // QFAIL records the failure and returns from the function; it throws nothing, so the
        // handler below does not swallow it.
        QFAIL("the server took a wrong password");
    } catch (const EDatabaseError& error) {
        // The message has to name the password as the reason, which rules out an unrelated failure
        // such as a server that is not up, yet must not repeat the value that was tried.
        QVERIFY2(error.message().contains(QLatin1String("password")), qPrintable(error.message()));
        QVERIFY(!error.message().contains(password));
    }
    QVERIFY(!connection.connected());
}

void ServerLoginTest::refusedPasswordStartsWithLimitedResources()
{
    const QString password = wrongPassword();
    DriverClient driver(server_->folder(), password);
    const DriverClient::Reply opened = driver.open(server_->databaseUrl(), server_->user());
    QVERIFY2(opened.ok, qPrintable(opened.value));
    QVERIFY2(opened.boxes.contains(QStringLiteral("Informação|Módulo iniciando com recursos limitados.")),
             qPrintable(opened.boxes.join(QLatin1Char('\n'))));

    // Whatever the window still offers fails without a connection; those
    // failures are shown and logged, the password with none of them.
    QStringList shown = opened.boxes;
    // Without an open window there are no buttons to click, and the checks below then cover only
    // the boxes shown at the start.
    if (opened.value == QLatin1String("open")) {
        for (const char* button : {"Button5", "BtProximo", "Button3"}) {
            const DriverClient::Reply reply = driver.command({QStringLiteral("click"), QString::fromLatin1(button)});
            QVERIFY2(reply.ok, qPrintable(reply.value));
            shown += reply.boxes;
        }
    }
    QVERIFY(driver.running());
    for (const QString& box : shown)
        QVERIFY2(!box.contains(password), qPrintable(box));
    QVERIFY(!driver.errorLog().contains(password));
    // The password consists of ASCII letters and digits, so its Latin-1 bytes are the same as
    // those on the command line.
    QVERIFY(!commandLineOf(driver.pid()).contains(password.toLatin1()));
}

void ServerLoginTest::hostKeepsThePasswordOffItsCommandLine()
{
    const QString host = QStringLiteral(FROTA_BIN_DIR "/frota");
    if (!QFile::exists(host))
        QSKIP("the host executable is not built");
    const QString password = wrongPassword();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment is the only way the password reaches the host, so finding it on the command
    // line or in the output would mean that the host put it there.
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString shot = QDir(server_->folder()).filePath(QStringLiteral("shot.png"));
    process.start(host, {QStringLiteral("--database"), server_->databaseUrl(), QStringLiteral("--user"), server_->user(),
                         QStringLiteral("--open"), QStringLiteral("Veículos"), QStringLiteral("--screenshot"), shot});
    QVERIFY(process.waitForStarted(10000));
    // What ps shows is the command line; look at it while the host runs.
    bool sampled = false;
    // Each pass waits up to 50 ms for the end and then looks again, so a command line that changed
    // while the host runs would be noticed too.
    while (!process.waitForFinished(50)) {
        const QByteArray line = commandLineOf(process.processId());
        if (!line.isEmpty()) {
            sampled = true;
            QVERIFY(!line.contains(password.toLatin1()));
        }
        // waitForFinished() answers false for a process that is no longer running as well as after
        // a timeout; the state tells the two apart when nothing has been sampled yet.
        if (!sampled && process.state() == QProcess::NotRunning)
            break;
    }
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, "the host crashed on a refused login");
    // Without a single reading the check in the loop never ran, and the test would pass without
    // having looked.
    QVERIFY(sampled);
    const QByteArray output = process.readAll();
    QVERIFY(!output.contains(password.toLatin1()));
    // Refused before the module opens, in so many words.
    QVERIFY2(output.contains("Usuário ou senha incorretos"), output.constData());
    // This is the module's own notice from the test above; its absence shows that the host stopped
    // before starting the module.
    QVERIFY2(!output.contains("recursos limitados"), output.constData());
}

void ServerLoginTest::noticeListsBothMonthsOverTheServer()
{
    // Both months are read on the notice's own attachment to the server,
    // one after the other on one statement.
    const QStringList months{"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                             "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    const int month = QDate::currentDate().month();
    // The list counts from 0 and month() from 1, so the month's number is already the index of the
    // next one. June gives months[6], JULHO, and December gives 12 % 12 = 0, JANEIRO.
    const QString& nextMonth = months[month % 12];
    const QString& thisMonth = months[month - 1];
    server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, DESCRICAO, MOTORISTA_RESPONSAVEL, "
                                    "MES_VENCIMENTO_DOCUMENTO) VALUES ('AAA-0001', 'VW GOL - 2010', 'JOSÉ', '%1')")
                         .arg(nextMonth));
    // Names no driver, so its line in the notice ends with the bare separator " - ".
    server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, DESCRICAO, MES_VENCIMENTO_DOCUMENTO) "
                                    "VALUES ('BBB-0002', 'FIAT UNO', '%1')")
                         .arg(thisMonth));
    DriverClient driver(server_->folder(), server_->password());
    const DriverClient::Reply opened = driver.open(server_->databaseUrl(), server_->user());
    QVERIFY2(opened.ok && opened.value == QLatin1String("open"), qPrintable(opened.value));
    // Compares the whole list, so exactly one box may appear, with next month's vehicles ahead of
    // this month's.
    QCOMPARE(opened.boxes,
             QStringList{QStringLiteral("Informação|VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS\n\n"
                                        "AAA-0001 - VW GOL - 2010 - JOSÉ\n\nVEÍCULOS COM DOCUMENTO PARA VENCER "
                                        "ESSE MÊS\n\nBBB-0002 - FIAT UNO - ")});
}

QTEST_MAIN(ServerLoginTest)
#include "test_server_login.moc"
