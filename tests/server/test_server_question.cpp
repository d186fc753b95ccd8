// The server goes away while a save or a delete has its question up: once
// answered, the user sees the one connection message, the form keeps what
// he typed, and the same action works once the server is back.
#include "server/server_test_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <memory>

class ServerQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup();

    void serverLostWithTheQuestionUp_data();
    void serverLostWithTheQuestionUp();

private:
    // Sends the command, stops the server once the next box shows, answers it
    // and returns what the command ended with.
    DriverClient::Reply withServerLostAtTheBox(const QStringList& command, const QString& answer);

    std::unique_ptr<FirebirdServer> server_;
    std::unique_ptr<DriverClient> driver_;
};

void ServerQuestionTest::init()
{
    try {
        server_ = std::make_unique<FirebirdServer>();
        server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                                        "VALUES ('AAA-0001', 'Antigo', 2000, 2000, 40)"));
        driver_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void ServerQuestionTest::cleanup()
{
    driver_.reset();
    server_.reset();
}

DriverClient::Reply ServerQuestionTest::withServerLostAtTheBox(const QStringList& command, const QString& answer)
{
    const QString hold = QDir(server_->folder()).filePath(QStringLiteral("box"));
    if (!driver_->command({QStringLiteral("answer"), answer}).ok
        || !driver_->command({QStringLiteral("hold"), hold}).ok)
        return {};
    driver_->send(command);
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(hold + QStringLiteral(".up")) && waited.elapsed() < 60000)
        QTest::qWait(20);
    server_->stop();
    QFile go(hold + QStringLiteral(".go"));
    go.open(QIODevice::WriteOnly);
    go.close();
    return driver_->collect();
}

void ServerQuestionTest::serverLostWithTheQuestionUp_data()
{
    // How the question comes up, the answer, and whether the form then
    // shows the other user's change rather than what was typed.
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("writes");
    QTest::newRow("changed by another, Sim") << "changed"
                                             << "ButtonYes" << true;
    QTest::newRow("changed by another, Não") << "changed"
                                             << "ButtonNo" << false;
    QTest::newRow("plate typed after Novo, Sim") << "replace"
                                                 << "ButtonYes" << true;
    QTest::newRow("plate typed after Novo, Não") << "replace"
                                                 << "ButtonNo" << false;
    QTest::newRow("delete, Sim") << "delete"
                                 << "ButtonYes" << true;
}

void ServerQuestionTest::serverLostWithTheQuestionUp()
{
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(bool, writes);

    OPEN_WINDOW(*driver_, *server_);
    const QStringList saveOrDelete = question == QLatin1String("delete") ? QStringList{QStringLiteral("click"), QStringLiteral("Button4")} : clickSave();
    if (question == QLatin1String("replace")) {
        QVERIFY(typeVehicle(*driver_, {QStringLiteral("AAA-0001"), QStringLiteral("Digitado")}));
    } else {
        QVERIFY(succeeded(driver_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Digitado")}),
                          "EMarca"));
        if (question == QLatin1String("changed"))
            server_->execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"));
    }

    const DriverClient::Reply lost = withServerLostAtTheBox(saveOrDelete, answer);
    QVERIFY2(lost.ok, qPrintable(lost.value));
    // The question, then at most the one connection message.
    QVERIFY2(!lost.boxes.isEmpty() && lost.boxes[0].startsWith(QStringLiteral("Confirmação|")),
             qPrintable(lost.boxes.join(QLatin1Char('\n'))));
    const QStringList after = lost.boxes.mid(1);
    QCOMPARE(after.size(), writes ? 1 : 0);
    if (writes)
        QVERIFY2(after[0].contains(QStringLiteral("A conexão com o banco de dados foi perdida")), qPrintable(after[0]));
    // The form keeps the typed make, or shows the other's change it was
    // asked about; never an empty form.
    const QString shown = driver_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value;
    QCOMPARE(shown, question == QLatin1String("changed") && !writes ? QStringLiteral("Antigo") : QStringLiteral("Digitado"));

    // Back: the same action goes through.
    server_->restart();
    QVERIFY(driver_->command({QStringLiteral("hold"), QString()}).ok);
    QVERIFY(driver_->command({QStringLiteral("answer"), QStringLiteral("ButtonYes")}).ok);
    if (!writes && question == QLatin1String("changed"))
        QVERIFY(succeeded(driver_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Digitado")}),
                          "EMarca"));
    const DriverClient::Reply again = driver_->command(saveOrDelete);
    QVERIFY2(again.ok, qPrintable(again.value));
    for (const QString& box : again.boxes)
        QVERIFY2(box.startsWith(QStringLiteral("Confirmação|")), qPrintable(box));
    if (question == QLatin1String("delete"))
        QCOMPARE(server_->count(QStringLiteral("PLACA = 'AAA-0001'")), 0);
    else
        QCOMPARE(server_->count(QStringLiteral("MARCA_MODELO = 'Digitado'")), 1);
    QVERIFY(driver_->quitCleanly());
}

QTEST_GUILESS_MAIN(ServerQuestionTest)
#include "test_server_question.moc"
