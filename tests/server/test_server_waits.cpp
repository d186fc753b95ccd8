// Every wait of a window on its server is bounded, once per user action, and
// says why it ended: a row another user holds, a server that stopped
// answering (SIGSTOP) while attaching or reattaching, the user's Cancelar,
// a link on which every round trip is slow, and a connection lost in the
// middle of the save's write or its commit.
#include "server/delayed_link.h"
#include "server/server_test_helpers.h"

#include <QElapsedTimer>
#include <QLocale>
#include <memory>

class ServerWaitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowHeldByAnotherUser();
    void frozenWhileOpening();
    void frozenWhileReattaching();
    void nextOnAFrozenServerIsOneBound();
    void slowRoundTripsShareOneBound();
    void cancelEndsTheWait();
    void connectionLostInTheSave_data();
    void connectionLostInTheSave();

private:
    // A window whose bound for one action is `seconds` (0: the default).
    void startDriver(int seconds = 0);
    DriverClient::Reply save(const QString& make, qint64* elapsed = nullptr, int timeoutMs = 60000);
    QString storedMake() const;

    std::unique_ptr<FirebirdServer> server_;
    std::unique_ptr<DriverClient> driver_;
};

namespace {

const QString kHeld = QStringLiteral("Este veículo está sendo gravado por outro usuário neste momento. Tente de novo em alguns instantes.");

// A short bound, so a test of a frozen server need not wait 30 s.
constexpr int kBoundSeconds = 3;

} // namespace

void ServerWaitsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void ServerWaitsTest::init()
{
    try {
        server_ = std::make_unique<FirebirdServer>();
        server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, OBSERVACAO, ANO_FABRICACAO, "
                                        "ANO_MODELO, TANQUE) VALUES ('AAA-0001', 'Velho', 'notas 1', 2000, 2000, 40)"));
        server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, OBSERVACAO, ANO_FABRICACAO, "
                                        "ANO_MODELO, TANQUE) VALUES ('AAA-0002', 'Outro', 'notas 2', 2000, 2000, 40)"));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void ServerWaitsTest::cleanup()
{
    driver_.reset();
    if (server_)
        server_->thaw();
    server_.reset();
    qunsetenv("FROTA_TEMPO_LIMITE");
}

void ServerWaitsTest::startDriver(int seconds)
{
    // The administrator's setting, which the driver inherits.
    if (seconds > 0)
        qputenv("FROTA_TEMPO_LIMITE", QByteArray::number(seconds));
    else
        qunsetenv("FROTA_TEMPO_LIMITE");
    driver_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
}

DriverClient::Reply ServerWaitsTest::save(const QString& make, qint64* elapsed, int timeoutMs)
{
    driver_->command({QStringLiteral("set"), QStringLiteral("EMarca"), make});
    QElapsedTimer clock;
    clock.start();
    const DriverClient::Reply reply = driver_->command(clickSave(), timeoutMs);
    if (elapsed)
        *elapsed = clock.elapsed();
    return reply;
}

QString ServerWaitsTest::storedMake() const
{
    return server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString();
}

void ServerWaitsTest::rowHeldByAnotherUser()
{
    startDriver();
    OPEN_WINDOW(*driver_, *server_);
    QCOMPARE(driver_->command({QStringLiteral("text"), QStringLiteral("EPlaca")}).value, QStringLiteral("AAA-0001"));
    std::unique_ptr<ServerSession> other;
    QVERIFY_THROWS_NO_EXCEPTION(other = std::make_unique<ServerSession>(*server_));
    QVERIFY_THROWS_NO_EXCEPTION(
        other->execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'")));

    // Held for 15 s: the save gives up after its 10 s, names the cause,
    // writes nothing and keeps what the user typed.
    qint64 waited = 0;
    const DriverClient::Reply held = save(QStringLiteral("Novo"), &waited);
    QVERIFY2(held.ok, qPrintable(held.value));
    QVERIFY2(waited < 12000, qPrintable(QString::number(waited)));
    QVERIFY2(waited > 8000, qPrintable(QString::number(waited)));
    QCOMPARE(held.boxes.size(), 1);
    QVERIFY2(held.boxes[0].contains(QLatin1Char('|') + kHeld), qPrintable(held.boxes[0]));
    QVERIFY(!held.boxes[0].contains(QStringLiteral("não respondeu")));
    QCOMPARE(driver_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Novo"));
    QTest::qWait(int(std::max<qint64>(0, 15000 - waited)));
    QVERIFY_THROWS_NO_EXCEPTION(other->rollback());
    QCOMPARE(storedMake(), QStringLiteral("Velho"));

    // The other rolled back: the same save goes through.
    const DriverClient::Reply saved = save(QStringLiteral("Novo"));
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(storedMake(), QStringLiteral("Novo"));
}

void ServerWaitsTest::frozenWhileOpening()
{
    startDriver(kBoundSeconds);
    server_->freeze();
    QElapsedTimer clock;
    clock.start();
    const DriverClient::Reply opened = driver_->open(server_->databaseUrl(), server_->user());
    const qint64 waited = clock.elapsed();
    server_->thaw();
    QVERIFY2(!opened.timedOut, "the opening waited for the frozen server");
    QVERIFY2(waited < (kBoundSeconds + 3) * 1000, qPrintable(QString::number(waited)));
    QVERIFY2(opened.boxes.join(QLatin1Char('\n')).contains(QStringLiteral("Módulo iniciando com recursos limitados.")),
             qPrintable(opened.boxes.join(QLatin1Char('\n'))));
    QVERIFY(driver_->quitCleanly());
}

void ServerWaitsTest::frozenWhileReattaching()
{
    startDriver(kBoundSeconds);
    OPEN_WINDOW(*driver_, *server_);
    server_->freeze();
    // The first save is cut at the bound; the second must attach again,
    // still frozen, and is cut as soon.
    for (int round = 0; round < 2; ++round) {
        qint64 waited = 0;
        const DriverClient::Reply frozen = save(QStringLiteral("Congelado"), &waited);
        QVERIFY2(frozen.ok && !frozen.timedOut, qPrintable(frozen.value));
        QVERIFY2(waited < (kBoundSeconds + 2) * 1000, qPrintable(QStringLiteral("%1: %2 ms").arg(round).arg(waited)));
        QCOMPARE(frozen.boxes.size(), 1);
        QVERIFY2(frozen.boxes[0].contains(QStringLiteral("não respondeu")), qPrintable(frozen.boxes[0]));
    }
    server_->thaw();
    // The server works off what piled up while frozen (it answers a new
    // session first): the next save has the usual bound.
    const QDeadlineTimer awake(30000);
    while (!awake.hasExpired()) {
        try {
            ServerSession probe(*server_);
            break;
        } catch (const std::exception&) {
            QTest::qWait(200);
        }
    }
    QVERIFY(succeeded(driver_->command({QStringLiteral("property"), QStringLiteral("AIBDUV"),
                                        QStringLiteral("responseTimeout"), QStringLiteral("30000")}),
                      "responseTimeout"));
    const DriverClient::Reply saved = save(QStringLiteral("Congelado"));
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(storedMake(), QStringLiteral("Congelado"));
    QVERIFY(driver_->quitCleanly());
}

void ServerWaitsTest::nextOnAFrozenServerIsOneBound()
{
    startDriver(kBoundSeconds);
    OPEN_WINDOW(*driver_, *server_);
    server_->freeze();
    // The next vehicle's notes are read from the server, then the photo's
    // version: every call and the reattach share one bound.
    QElapsedTimer clock;
    clock.start();
    const DriverClient::Reply moved = driver_->command({QStringLiteral("click"), QStringLiteral("BtProximo")}, 60000);
    const qint64 waited = clock.elapsed();
    server_->thaw();
    QVERIFY2(moved.ok && !moved.timedOut, qPrintable(moved.value));
    QVERIFY2(waited < kBoundSeconds * 1000 + 1500, qPrintable(QString::number(waited)));
    QVERIFY2(moved.boxes.join(QString()).contains(QStringLiteral("não respondeu")),
             qPrintable(moved.boxes.join(QLatin1Char('\n'))));
    // Awake again, the window goes on; the server first works off what piled
    // up while frozen, so the next click has the usual bound.
    QVERIFY(succeeded(driver_->command({QStringLiteral("property"), QStringLiteral("AIBDUV"),
                                        QStringLiteral("responseTimeout"), QStringLiteral("30000")}),
                      "responseTimeout"));
    const DriverClient::Reply again = driver_->command({QStringLiteral("click"), QStringLiteral("BtProximo")});
    QVERIFY2(again.ok && again.boxes.isEmpty(), qPrintable(again.value + again.boxes.join(QLatin1Char('\n'))));
    QVERIFY(driver_->quitCleanly());
}

// Every call answers within the bound, but the save's calls together do not:
// the bound is the action's, so the save stops at it and says why.
void ServerWaitsTest::slowRoundTripsShareOneBound()
{
    std::unique_ptr<DelayedLink> link;
    QVERIFY_THROWS_NO_EXCEPTION(link = std::make_unique<DelayedLink>(server_->port()));
    startDriver(kBoundSeconds);
    const QString overLink = QStringLiteral("localhost/%1:%2").arg(link->port()).arg(server_->databaseFile());
    const DriverClient::Reply opened = driver_->open(overLink, server_->user());
    QVERIFY2(opened.ok && opened.value == QLatin1String("open"), qPrintable(opened.value));

    link->setDelay(std::chrono::milliseconds(1200));
    qint64 waited = 0;
    const DriverClient::Reply slow = save(QStringLiteral("Lento"), &waited);
    link->setDelay(std::chrono::milliseconds(0));
    QVERIFY2(slow.ok && !slow.timedOut, qPrintable(slow.value));
    QVERIFY2(waited >= 2500 && waited < 6000, qPrintable(QString::number(waited)));
    QCOMPARE(slow.boxes.size(), 1);
    QVERIFY2(slow.boxes[0].contains(QStringLiteral("não respondeu em %1 segundos").arg(kBoundSeconds)),
             qPrintable(slow.boxes[0]));
    QCOMPARE(storedMake(), QStringLiteral("Velho"));
    QVERIFY(driver_->quitCleanly());
}

void ServerWaitsTest::cancelEndsTheWait()
{
    startDriver();
    OPEN_WINDOW(*driver_, *server_);
    std::unique_ptr<ServerSession> other;
    QVERIFY_THROWS_NO_EXCEPTION(other = std::make_unique<ServerSession>(*server_));
    QVERIFY_THROWS_NO_EXCEPTION(
        other->execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'")));

    // The panel shows after a second, in the window, with the seconds
    // waited; Cancelar ends the wait long before the row's 10 s.
    QVERIFY(succeeded(driver_->command({QStringLiteral("cancel-wait")}), "cancel-wait"));
    qint64 waited = 0;
    const DriverClient::Reply cancelled = save(QStringLiteral("Cancelado"), &waited);
    QVERIFY2(cancelled.ok, qPrintable(cancelled.value));
    QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
    const QString shown = driver_->command({QStringLiteral("waited")}).value;
    QVERIFY2(shown.endsWith(QStringLiteral("\tvisible")) && shown.contains(QStringLiteral("segundo")),
             qPrintable(shown));
    QCOMPARE(cancelled.boxes.size(), 1);
    // The user's own cancel, not a lost connection.
    QVERIFY2(cancelled.boxes[0].contains(QStringLiteral("A espera pelo servidor foi cancelada")),
             qPrintable(cancelled.boxes[0]));
    QVERIFY2(!cancelled.boxes[0].contains(QStringLiteral("foi perdida")), qPrintable(cancelled.boxes[0]));
    // Novo, clicked while the panel showed, went nowhere.
    QCOMPARE(driver_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Cancelado"));

    QVERIFY_THROWS_NO_EXCEPTION(other->rollback());
    QCOMPARE(storedMake(), QStringLiteral("Velho"));
    const DriverClient::Reply saved = save(QStringLiteral("Cancelado"));
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(storedMake(), QStringLiteral("Cancelado"));
    QVERIFY(driver_->quitCleanly());
}

void ServerWaitsTest::connectionLostInTheSave_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("message");
    QTest::newRow("in the UPDATE") << "write"
                                   << "não foi concluída";
    QTest::newRow("in the commit") << "commit"
                                   << "não é possível saber";
}

void ServerWaitsTest::connectionLostInTheSave()
{
    QFETCH(QString, where);
    QFETCH(QString, message);

    // The save's own write, or its commit, waits inside the server on a row
    // that another session holds, until the server goes away under it.
    server_->execute(QStringLiteral("CREATE TABLE TRAVA (N INTEGER)"));
    server_->execute(QStringLiteral("INSERT INTO TRAVA (N) VALUES (0)"));
    if (where == QLatin1String("write")) {
        server_->execute(QStringLiteral("CREATE TRIGGER PRESO_NA_ESCRITA FOR VEICULOS BEFORE UPDATE AS "
                                        "BEGIN IF (NEW.MARCA_MODELO = 'Perdido') THEN UPDATE TRAVA SET N = N + 1; END"));
    } else {
        server_->execute(QStringLiteral("CREATE TRIGGER MARCA_PERDIDO FOR VEICULOS BEFORE UPDATE AS "
                                        "BEGIN IF (NEW.MARCA_MODELO = 'Perdido') THEN "
                                        "RDB$SET_CONTEXT('USER_TRANSACTION', 'PERDIDO', '1'); END"));
        server_->execute(QStringLiteral("CREATE TRIGGER PRESO_NA_CONFIRMACAO ON TRANSACTION COMMIT AS "
                                        "BEGIN IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'PERDIDO') = '1') THEN "
                                        "UPDATE TRAVA SET N = N + 1; END"));
    }
    startDriver();
    OPEN_WINDOW(*driver_, *server_);
    std::unique_ptr<ServerSession> other;
    QVERIFY_THROWS_NO_EXCEPTION(other = std::make_unique<ServerSession>(*server_));
    QVERIFY_THROWS_NO_EXCEPTION(other->execute(QStringLiteral("UPDATE TRAVA SET N = 1")));

    QVERIFY(driver_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Perdido")}).ok);
    driver_->send(clickSave());
    QVERIFY2(!driver_->replied(1500), "the save did not wait inside the server");
    // Killed with the other's transaction still holding the row, long before
    // the lock timeout could end the wait.
    server_->crashAndRestart();
    other.reset();
    const DriverClient::Reply lost = driver_->collect();
    QVERIFY2(lost.ok, qPrintable(lost.value));
    QCOMPARE(lost.boxes.size(), 1);
    QVERIFY2(lost.boxes[0].contains(message), qPrintable(lost.boxes[0]));

    // Written once or not at all, never twice: the write was not repeated
    // on the new attachment.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT N FROM TRAVA")).toInt(), 0);
    QVERIFY(storedMake() == QLatin1String("Velho") || storedMake() == QLatin1String("Perdido"));
    QCOMPARE(server_->count(), 2);
    QCOMPARE(driver_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Perdido"));
    // The next save, on a new attachment, goes through once. After a commit
    // whose end is unknown the window may take the stored row for another
    // user's change and ask (answered "Sim").
    server_->execute(QStringLiteral("DELETE FROM TRAVA"));
    const DriverClient::Reply saved = save(QStringLiteral("Perdido"));
    QVERIFY2(saved.ok, qPrintable(saved.value));
    QVERIFY2(saved.boxes.isEmpty()
                 || (where == QLatin1String("commit") && saved.boxes == QStringList{QStringLiteral("Confirmação|") + kChangedBox}),
             qPrintable(saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(storedMake(), QStringLiteral("Perdido"));
    QVERIFY(driver_->quitCleanly());
}

QTEST_MAIN(ServerWaitsTest)
#include "test_server_waits.moc"
