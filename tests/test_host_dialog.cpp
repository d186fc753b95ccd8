// The connection dialog: checks what it is given, creates a missing local
// database on request, and remembers everything but the password.
#include "host/connection_check.h"
#include "host/connection_dialog.h"
#include "host/host_settings.h"
#include "support/db_session.h"
#include "support/modal_boxes.h"

#include "registry/db/database_creation.h"
#include "registry/fleet/fleet_database.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Drives the connection dialog within the test process: fill() puts text into its fields, accept()
// is called directly, and the outcome is read from result(), login() and the message boxes that a
// ModalBoxes object counts. That object is created before accept(), because a modal box holds up
// the call until it is closed. init() gives each test and data row its own folder for settings and
// databases, and vehicles() opens a created database separately to check its contents.
class TestHostDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingDatabase_data();
    void missingDatabase();
    void refusesTexts_data();
    void refusesTexts();
    void remembersAllButThePassword();
    void triesTheConnection_data();
    void triesTheConnection();
    void passwordHintOnlyForALocalFile_data();
    void passwordHintOnlyForALocalFile();
    void accessKeysReachTheirFields_data();
    void accessKeysReachTheirFields();

private:
    static int vehicles(const QString& database);
    static void fill(ConnectionDialog& dialog, const QString& database, const QString& user, const QString& password);

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestHostDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestHostDialog::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Has to run before a QSettings object is created for the test, so that
    // HostSettings::remember() writes into the temporary folder and not into the settings of
    // whoever runs the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->filePath("config"));
    // QSettings builds its file name from these two names, and the object made without arguments
    // in remembersAllButThePassword depends on them.
    QCoreApplication::setOrganizationName("frota");
    QCoreApplication::setApplicationName("frota");
}

// The query fails when the table VEICULOS is absent, so even a result of 0 shows that the fleet's
// tables were created.
int TestHostDialog::vehicles(const QString& database)
{
    DbSession session(database, QStringLiteral("SYSDBA"));
    session.query.addSql(QStringLiteral("SELECT COUNT(*) FROM VEICULOS"));
    session.query.open();
    return session.query.field(0).asInteger();
}

// The fields are found by object name, and findChild() returns null for an unknown one, so
// renaming a field in the dialog means changing it here too.
void TestHostDialog::fill(ConnectionDialog& dialog, const QString& database, const QString& user,
                          const QString& password)
{
    dialog.findChild<QLineEdit*>("EBanco")->setText(database);
    dialog.findChild<QLineEdit*>("EUsuario")->setText(user);
    dialog.findChild<QLineEdit*>("ESenha")->setText(password);
}

void TestHostDialog::missingDatabase_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("vehicles"); // -1: no database made
    QTest::newRow("with the demo fleet") << "ButtonDemo" << true << 25;
    QTest::newRow("empty") << "ButtonEmpty" << true << 0;
    QTest::newRow("cancelled") << "ButtonCancel" << false << -1;
}

void TestHostDialog::missingDatabase()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(int, vehicles);
    // The folder "novo" does not exist either, so the dialog has to create the path as well as the
    // file.
    const QString database = dir_->filePath("novo/frota.fdb");
    ConnectionDialog dialog({});
    fill(dialog, database, "SYSDBA", QString());
    ModalBoxes boxes(answer);
    dialog.accept();

    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(boxes.count(), 1);
    // The values 25 and 0 both require a file, filled or empty; -1 requires that cancelling left
    // none behind.
    QCOMPARE(QFile::exists(database), vehicles >= 0);
    // The local number hides the method of the same name, which is why the call below is qualified
    // with the class.
    if (vehicles >= 0)
        QCOMPARE(TestHostDialog::vehicles(database), vehicles);
    // Holds for the cancelled row too: the dialog keeps the path that was typed.
    QCOMPARE(dialog.login().database, database);
}

void TestHostDialog::refusesTexts_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // Two blanks count as no database, so testing only for an empty string would not be enough.
    QTest::newRow("no database") << "  "
                                 << "SYSDBA"
                                 << ""
                                 << "Informe o banco de dados.";
    QTest::newRow("no user") << "/tmp/x.fdb"
                             << ""
                             << ""
                             << "Informe o usuário.";
    // The module receives Windows-1252: a character outside it would arrive as '?'.
    QTest::newRow("password outside Windows-1252") << "/tmp/x.fdb"
                                                   << "SYSDBA" << QStringLiteral("senha\u2713")
                                                   << "alfabeto latino";
}

void TestHostDialog::refusesTexts()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    ConnectionDialog dialog({});
    fill(dialog, database, user, password);
    ModalBoxes boxes;
    dialog.accept();
    // A dialog's result starts as Rejected, so this holds only if accept() stopped before it
    // closed the dialog as accepted.
    QVERIFY(dialog.result() != QDialog::Accepted);
    // Exactly one box means that the checks end at the first refusal and do not go on to ask about
    // the database file.
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().constFirst().contains(message), qPrintable(boxes.texts().constFirst()));
}

void TestHostDialog::remembersAllButThePassword()
{
    HostSettings::remember({"servidor/3050:/dados/frota.fdb", "OPERADOR", "segr3do"});
    QCOMPARE(HostSettings::database(), QStringLiteral("servidor/3050:/dados/frota.fdb"));
    QCOMPARE(HostSettings::user(), QStringLiteral("OPERADOR"));
    QSettings settings;
    // QSettings may delay its writes; without this the file could be read before the values are in
    // it, and the search for the password would prove nothing.
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is searched as bytes, so the password is found under whatever key it might be
    // stored.
    QVERIFY(!file.readAll().contains("segr3do"));
}

void TestHostDialog::triesTheConnection_data()
{
    // What lies at the path, and what the box must say.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // An empty message stands for success: the dialog is accepted and shows no box.
    QTest::newRow("a fleet database") << "fleet" << QString();
    QTest::newRow("a text file") << "text"
                                 << "não é um banco de dados da frota";
    QTest::newRow("random bytes") << "random"
                                  << "não é um banco de dados da frota";
    QTest::newRow("a database without the fleet") << "bare"
                                                  << "não é um banco de dados da frota";
    QTest::newRow("held by another program") << "held"
                                             << "já está aberto em outro programa";
}

void TestHostDialog::triesTheConnection()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = dir_->filePath("banco.fdb");
    // Declared outside the branches because it must keep the file open until accept() has
    // returned. In the other rows it is never started, so the later test of its state skips it.
    QProcess holder;
    if (kind == "held") {
        // Made by another process: an engine that made a file keeps it a
        // while after the detach.
        QProcess maker;
        maker.start(FROTA_BIN_DIR "/frota", {"--create-database", path});
        QVERIFY(maker.waitForFinished(60000) && maker.exitCode() == 0);
    } else if (kind == "fleet") {
        createFleetDatabase(path, "SYSDBA", QString());
    } else if (kind == "bare") {
        // A valid database file without the fleet's tables, so recognising the file format alone
        // is not enough to accept it.
        createDatabase(path, "SYSDBA", QString(), {});
    } else {
        // The file object ends with this block, which closes it and writes out its buffer before
        // the dialog looks at the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The 8192 zero bytes only set the size for the random row; the loop below replaces each
        // of them with a value from 0 to 255.
        QByteArray bytes = kind == "text" ? QByteArray("not a database\n") : QByteArray(8192, '\0');
        if (kind == "random")
            for (char& byte : bytes)
                byte = char(QRandomGenerator::global()->bounded(256));
        file.write(bytes);
    }
    if (kind == "held") {
        // Another process's embedded engine keeps the file open.
        holder.setProcessChannelMode(QProcess::MergedChannels);
        holder.start("isql-fb", {"-q", "-user", "SYSDBA", path});
        QVERIFY(holder.waitForStarted(10000));
        // isql attaches before it reads its input, and makes the output file
        // when it reads this; an attach from here first would keep the file
        // for this process.
        const QString marker = dir_->filePath("attached.txt");
        holder.write(QStringLiteral("OUTPUT '%1';\n").arg(marker).toUtf8());
        // Waits for either outcome, so an isql that ends early does not use up the full 20
        // seconds. The next check then tells the two apart and shows what isql printed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) || holder.state() != QProcess::Running, 20000);
        QVERIFY2(holder.state() == QProcess::Running, holder.readAll().constData());
    }

    ConnectionDialog dialog({});
    fill(dialog, path, "SYSDBA", QString());
    ModalBoxes boxes;
    dialog.accept();
    // Released before the comparisons, since a failed QCOMPARE leaves the function at once.
    // Closing its input lets isql end by itself, and it is killed only if that takes over 10
    // seconds.
    if (holder.state() == QProcess::Running) {
        holder.closeWriteChannel();
        if (!holder.waitForFinished(10000))
            holder.kill();
    }
    QCOMPARE(dialog.result() == QDialog::Accepted, message.isEmpty());
    QCOMPARE(boxes.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(boxes.texts().constFirst().contains(message), qPrintable(boxes.texts().constFirst()));
}

void TestHostDialog::passwordHintOnlyForALocalFile_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("hint");
    QTest::newRow("a local file") << "/var/lib/frota/frota.fdb" << true;
    QTest::newRow("a file in the home folder") << "~/frota.fdb" << true;
    // The text before the colon names a server and its port, and the rest is a path on that
    // server, so the slashes in it do not make it a local file.
    QTest::newRow("a server") << "servidor/3050:/var/lib/firebird/3.0/data/frota.fdb" << false;
    QTest::newRow("a server without a port") << "servidor:/dados/frota.fdb" << false;
}

// A server checks the password: the words that it is not checked belong to
// the embedded engine alone.
void TestHostDialog::passwordHintOnlyForALocalFile()
{
    QFETCH(QString, database);
    QFETCH(bool, hint);
    ConnectionDialog dialog({});
    // isVisible() is false for a label whose window is hidden, so the dialog has to be on screen
    // before the hint can be tested.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* label = dialog.findChild<QLabel*>("LAviso");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Um arquivo local abre sem servidor, e a senha não é conferida."));
    // The hint follows the text as it is set, without a call to accept().
    dialog.findChild<QLineEdit*>("EBanco")->setText(database);
    QCOMPARE(label->isVisible(), hint);
}

void TestHostDialog::accessKeysReachTheirFields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::newRow("database, a row with its browse button") << "&Banco de dados:"
                                                            << "EBanco";
    QTest::newRow("user") << "&Usuário:"
                          << "EUsuario";
    QTest::newRow("password") << "&Senha:"
                              << "ESenha";
}

// A label without a buddy shows its "&" instead of underlining the letter.
void TestHostDialog::accessKeysReachTheirFields()
{
    QFETCH(QString, label);
    QFETCH(QString, field);
    ConnectionDialog dialog({});
    dialog.show();
    // Being exposed is not enough here: keyboard focus and shortcuts work only in the active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLabel* found = nullptr;
    for (QLabel* candidate : dialog.findChildren<QLabel*>())
        if (candidate->text() == label)
            found = candidate;
    QVERIFY(found);
    QVERIFY(found->buddy());
    QCOMPARE(found->buddy()->objectName(), field);

    // Moves the focus away from the field under test, so that a shortcut that does nothing cannot
    // pass. The user row starts from ESenha, the other two from EUsuario.
    dialog.findChild<QWidget*>(field == "EUsuario" ? "ESenha" : "EUsuario")->setFocus();
    // The letter after the "&" is the access key: "&Banco de dados:" gives B, so Alt+B is sent and
    // EBanco must take the focus.
    QTest::keyClick(&dialog, label.at(1).toLatin1(), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), field);
}

QTEST_MAIN(TestHostDialog)
#include "test_host_dialog.moc"
