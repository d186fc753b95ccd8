// Setting up many users on a server: a database that `frota` creates is its
// creator's alone until `frota --grant` gives another user the fleet role,
// and the module then works for that user.
#include "server/server_test_helpers.h"

#include "host/connection_check.h"
#include "host/connection_dialog.h"
#include "registry/db/database_creation.h"
#include "support/db_session.h"
#include "support/modal_boxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

#include <sys/mount.h>

namespace {

// exitCode keeps -1 for a run that gave no exit code of its own: frota() leaves it so after a
// timeout and sets it so after a crash. A test that compares with 0 or 1 therefore fails in both
// cases.
struct HostRun {
    int exitCode = -1;
    QString output;
};

} // namespace

// The tests share one server and one database, nova.fdb, both made in initTestCase(), and Qt Test
// runs the slots in the order they are declared here. That order matters: the first test expects
// an empty table and a user OUTRO without access, and the second gives OUTRO the role and saves a
// vehicle. A new test that grants roles or adds vehicles belongs after those two, or needs a
// database of its own. Some tests run the host as a child process through frota(), others call its
// classes directly in this process.
class ServerGrantTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void createdDatabaseIsTheCreatorsAlone();
    void grantedUserWorksInTheModule();
    void connectionCheckSaysWhy_data();
    void connectionCheckSaysWhy();
    void dialogDropsAFailedPassword();
    void grantNeedsTheOwner_data();
    void grantNeedsTheOwner();
    void grantTakesOnlyAUserOfTheServer_data();
    void grantTakesOnlyAUserOfTheServer();
    void failedCreationLeavesNothing_data();
    void failedCreationLeavesNothing();
    void halfMadeDatabaseIsDropped_data();
    void halfMadeDatabaseIsDropped();
    void fullDiskLeavesNoDatabase_data();
    void fullDiskLeavesNoDatabase();

private:
    HostRun frota(const QStringList& arguments, const QString& user, const QString& password);
    // -1 and the refusal in `why` when the user may not read the table.
    int vehiclesSeenBy(const QString& user, const QString& password, QString* why = nullptr);
    // Members of the fleet role named `name`, as the database's owner reads it.
    int fleetRoleGrantsTo(const QString& name);

    // Held by pointer because the server starts in initTestCase(), where an exception from its
    // constructor can become a test failure.
    std::unique_ptr<FirebirdServer> server_;
    // Home folder for the frota processes, and the place of the local file in
    // halfMadeDatabaseIsDropped(). It goes away with the test object.
    QTemporaryDir home_;
    // Empty until initTestCase() sets it to the address of nova.fdb; the child processes and the
    // sessions opened here use the same text.
    QString database_;
    const QString other_ = QStringLiteral("OUTRO");
    const QString otherPassword_ = QStringLiteral("Outra%1").arg(QCoreApplication::applicationPid());
    // The server's administrator, who sees every account.
    const QString sysdbaPassword_ = QStringLiteral("Adm%1").arg(QCoreApplication::applicationPid());
};

void ServerGrantTest::initTestCase()
{
    // The default holds for this process, where the connection check and the dialog run; the frota
    // processes do not inherit it.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    try {
        server_ = std::make_unique<FirebirdServer>();
        server_->addUser(other_, otherPassword_);
        // SYSDBA needs a password known here, since the grants that succeed and most of the
        // refused ones run under that account.
        server_->addUser(QStringLiteral("SYSDBA"), sysdbaPassword_);
        // Firebird 3 lets a plain user create databases only with this right.
        server_->changeSecurity(QStringLiteral("GRANT CREATE DATABASE TO USER %1;").arg(server_->user()));
    } catch (const std::exception& error) {
        // When initTestCase() fails, Qt Test runs none of the tests, so they can use server_
        // without checking it for null.
        QFAIL(error.what());
    }
    // With port 3051 and folder /tmp/x this gives localhost/3051:/tmp/x/nova.fdb. The slash before
    // the port and the colon before the path are Firebird's notation.
    database_ = QStringLiteral("localhost/%1:%2/nova.fdb").arg(server_->port()).arg(server_->folder());
    // Whoever runs this becomes the owner of nova.fdb, so later tests that need the owner log in
    // as server_->user(). Without --demo the table of vehicles starts empty.
    const HostRun created = frota({QStringLiteral("--create-database"), database_}, server_->user(), server_->password());
    QVERIFY2(created.exitCode == 0, qPrintable(created.output));
}

void ServerGrantTest::cleanupTestCase()
{
    // Resetting a null pointer does nothing, so this also holds when initTestCase() failed before
    // the server existed.
    server_.reset();
}

// Runs the host program once and waits for it to end. The login travels in ISC_USER and
// ISC_PASSWORD, which the Firebird client library reads, so a test chooses who acts without
// putting a password among the arguments.
HostRun ServerGrantTest::frota(const QStringList& arguments, const QString& user, const QString& password)
{
    QProcess process;
    // Starts from the full environment so that the child keeps its library paths and locale; the
    // lines below replace just what must differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // All three point into the temporary folder, so settings saved by the person running the tests
    // cannot change a result, and the child does not write into that person's home.
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    process.setProcessEnvironment(env);
    // Errors may come on either stream; merged, they all end up in the one text that the tests
    // search.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(FROTA_HOST_PROGRAM), arguments);
    HostRun run;
    // Also false when the program could not be started at all, so the text below covers a wrong
    // FROTA_HOST_PROGRAM as well as a run longer than 60 seconds.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = QStringLiteral("frota did not finish");
        return run;
    }
    // After a crash exitCode() means nothing, so it must not reach a test that expects 1 for a
    // refusal.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The expected messages hold accented letters, so the bytes must be decoded in the locale's
    // encoding, which the child shares through the inherited environment.
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// Counts the vehicles over a fresh connection that asks for the fleet role, so a grant made just
// before already counts. Any database error gives -1, which keeps a refusal apart from an empty
// table, whose count is 0.
int ServerGrantTest::vehiclesSeenBy(const QString& user, const QString& password, QString* why)
{
    try {
        DbSession session(database_, user, password);
        // The role is chosen while attaching, so the connection must be closed, given the
        // parameter and opened again.
        session.connection.close();
        session.connection.params() << QStringLiteral("role_name=FROTA_USUARIO");
        session.connection.open();
        // A transaction belongs to its attachment and ends with it, so the reopened connection
        // needs a new one before the query.
        session.transaction.start();
        session.query.addSql(QStringLiteral("SELECT COUNT(*) FROM VEICULOS"));
        session.query.open();
        return session.query.field(0).asInteger();
    } catch (const EDatabaseError& error) {
        if (why)
            *why = error.message();
        return -1;
    }
}

void ServerGrantTest::createdDatabaseIsTheCreatorsAlone()
{
    // The owner's 0 shows that the table exists and can be read, so the -1 below comes from
    // missing rights and not from a broken database.
    QCOMPARE(vehiclesSeenBy(server_->user(), server_->password()), 0);
    QString why;
    QCOMPARE(vehiclesSeenBy(other_, otherPassword_, &why), -1);
    // Asking for a role that was not granted does not stop the login here; the refusal comes from
    // the SELECT itself.
    QVERIFY2(why.contains(QLatin1String("no permission for SELECT access")), qPrintable(why));
}

void ServerGrantTest::grantedUserWorksInTheModule()
{
    // Before the grant the module cannot even read the list.
    {
        // The braces end this client before the grant, so the one below starts anew and attaches
        // when the role is already there.
        DriverClient driver(server_->folder(), otherPassword_);
        const DriverClient::Reply opened = driver.open(database_, other_);
        QVERIFY(opened.boxes.join(QString()).contains(QLatin1String("limitados")));
    }

    // The name goes in as "outro", and the output must show "OUTRO", so the command has to bring
    // it to the server's upper case. SYSDBA runs it because the owner cannot look up other
    // accounts.
    const HostRun granted = frota({QStringLiteral("--grant"), other_.toLower(), QStringLiteral("--database"), database_},
                                  QStringLiteral("SYSDBA"), sysdbaPassword_);
    QVERIFY2(granted.exitCode == 0, qPrintable(granted.output));
    QVERIFY2(granted.output.contains(other_), qPrintable(granted.output));

    DriverClient driver(server_->folder(), otherPassword_);
    const DriverClient::Reply opened = driver.open(database_, other_);
    QVERIFY2(opened.ok && !opened.boxes.join(QString()).contains(QLatin1String("limitados")),
             qPrintable(opened.boxes.join(QLatin1Char('\n'))));
    QVERIFY(typeVehicle(driver, {QStringLiteral("OUT-0001"), QStringLiteral("Kombi")}));
    const DriverClient::Reply saved = driver.command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    // Read by the owner over another connection, so 1 means that the save was committed and not
    // merely shown in the window.
    QCOMPARE(vehiclesSeenBy(server_->user(), server_->password()), 1);
    QVERIFY(driver.quitCleanly());
}

void ServerGrantTest::connectionCheckSaysWhy_data()
{
    // The fixture's own database: the other user was never given its role.
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("rightPassword");
    // Carried as int because a test column of the enum type would need it registered as a
    // metatype.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    const QString url = QStringLiteral("localhost/%1:%2").arg(server_->port()).arg(server_->folder());
    QTest::newRow("works") << url + QStringLiteral("/nova.fdb") << QStringLiteral("FROTA") << true
                           << int(ConnectionCheck::Failure::None) << QString();
    QTest::newRow("wrong password") << url + QStringLiteral("/nova.fdb") << QStringLiteral("FROTA") << false
                                    << int(ConnectionCheck::Failure::WrongLogin) << QStringLiteral("Usuário ou senha incorretos");
    QTest::newRow("no such user") << url + QStringLiteral("/nova.fdb") << QStringLiteral("NINGUEM") << false
                                  << int(ConnectionCheck::Failure::WrongLogin) << QStringLiteral("Usuário ou senha incorretos");
    QTest::newRow("no such file") << url + QStringLiteral("/nenhum.fdb") << QStringLiteral("FROTA") << true
                                  << int(ConnectionCheck::Failure::NoSuchFile) << QStringLiteral("não existe");
    // The server's configuration file lies in the same folder: it exists, so the failure must
    // differ from that of a missing file.
    QTest::newRow("not a database") << url + QStringLiteral("/firebird.conf") << QStringLiteral("FROTA") << true
                                    << int(ConnectionCheck::Failure::NotADatabase)
                                    << QStringLiteral("não é um banco de dados da frota");
    // Uses frota.fdb because OUTRO already holds the role in nova.fdb by the time this runs. The
    // message must name the exact command that solves it, with the user's name filled in.
    QTest::newRow("no permission") << url + QStringLiteral("/frota.fdb") << other_ << true
                                   << int(ConnectionCheck::Failure::NoPermission) << QStringLiteral("frota --grant OUTRO");
    QTest::newRow("nobody listening") << QStringLiteral("localhost/%1:%2/nova.fdb").arg(freeLoopbackPort()).arg(server_->folder())
                                      << QStringLiteral("FROTA") << true << int(ConnectionCheck::Failure::Unreachable)
                                      << QStringLiteral("servidor");
}

void ServerGrantTest::connectionCheckSaysWhy()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(bool, rightPassword);
    QFETCH(int, failure);
    QFETCH(QString, message);
    // rightPassword is tested first, so a false value gives "errada" whoever the user is: NINGUEM
    // gets that, OUTRO gets its own password and FROTA gets the server's.
    const QString password = !rightPassword   ? QStringLiteral("errada")
                             : user == other_ ? otherPassword_
                                              : server_->password();
    const ConnectionCheck::Result result = ConnectionCheck::check({database, user, password});
    QCOMPARE(int(result.failure), failure);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
}

// A password the server refused is not kept, not even in the field.
void ServerGrantTest::dialogDropsAFailedPassword()
{
    ConnectionDialog dialog({database_, QStringLiteral("FROTA"), QStringLiteral("errada")});
    // Created before accept(), because the box with the refusal appears during that call.
    ModalBoxes boxes;
    dialog.accept();
    // accept() is called without exec(), and a dialog's result starts as Rejected, so this value
    // shows that the failed check kept the dialog from being accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().constFirst().contains(QStringLiteral("Usuário ou senha incorretos")),
             qPrintable(boxes.texts().constFirst()));
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("ESenha"))->text().isEmpty());
    // The user name stays, so that only the password has to be typed again.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("EUsuario"))->text(), QStringLiteral("FROTA"));
}

void ServerGrantTest::grantNeedsTheOwner_data()
{
    QTest::addColumn<QString>("grantee");
    QTest::addColumn<bool>("asOwner");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not the owner") << QStringLiteral("TERCEIRO") << false << QStringLiteral("Não foi possível");
    // QProcess passes the text as one argument with no shell between, so the whole of it,
    // semicolon included, reaches the host as the user name.
    QTest::newRow("no user name") << QStringLiteral("x; DROP TABLE VEICULOS") << true
                                  << QStringLiteral("não é um nome de usuário");
}

void ServerGrantTest::grantNeedsTheOwner()
{
    QFETCH(QString, grantee);
    QFETCH(bool, asOwner);
    QFETCH(QString, expected);
    const HostRun run = frota({QStringLiteral("--grant"), grantee, QStringLiteral("--database"), database_},
                              asOwner ? server_->user() : other_, asOwner ? server_->password() : otherPassword_);
    // Exactly 1 and not merely nonzero: frota() reports a crash or a timeout as -1, which would
    // not be a refusal.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(expected), qPrintable(run.output));
    // Had the DROP TABLE run, the count would fail and give -1. The test asks for 0 or more so
    // that it does not depend on how many vehicles earlier tests saved.
    QCOMPARE(vehiclesSeenBy(server_->user(), server_->password()) >= 0, true);
}

// Looks in the system table of privileges, where the role stands as the relation and 'M' marks
// membership. The name goes into the SQL as it is, so it must be in the stored upper case and hold
// no quotes.
int ServerGrantTest::fleetRoleGrantsTo(const QString& name)
{
    try {
        DbSession session(database_, server_->user(), server_->password());
        session.query.addSql(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = "
                                            "'FROTA_USUARIO' AND RDB$PRIVILEGE = 'M' AND RDB$USER = '%1'")
                                 .arg(name));
        session.query.open();
        return session.query.field(0).asInteger();
    } catch (const EDatabaseError& error) {
        qWarning("%s", qPrintable(error.message()));
        // Not 0, because callers take 0 as proof that nothing was granted, and a failed query
        // proves nothing.
        return -1;
    }
}

void ServerGrantTest::grantTakesOnlyAUserOfTheServer_data()
{
    QTest::addColumn<QString>("grantee");
    QTest::addColumn<bool>("asAdministrator");
    QTest::addColumn<QString>("expected");
    // It would open the fleet to every account of the server.
    QTest::newRow("PUBLIC") << QStringLiteral("PUBLIC") << true << QStringLiteral("PUBLIC não é um usuário");
    // Same expected text as the row above: the message shows the name in upper case however it was
    // typed.
    QTest::newRow("public") << QStringLiteral("public") << true << QStringLiteral("PUBLIC não é um usuário");
    QTest::newRow("SYSDBA") << QStringLiteral("sysdba") << true << QStringLiteral("O SYSDBA já tem acesso a tudo");
    // GRANT could take a role's name where a user's is meant, so a role has to be refused with a
    // reason of its own.
    QTest::newRow("the fleet's role") << QStringLiteral("FROTA_USUARIO") << true
                                      << QStringLiteral("FROTA_USUARIO é um papel do banco de dados");
    QTest::newRow("the administrators' role") << QStringLiteral("RDB$ADMIN") << true
                                              << QStringLiteral("RDB$ADMIN é um papel do banco de dados");
    // NINGUEM appears twice, since the answer depends on who asks: an administrator learns that
    // the account does not exist, while the owner learns that only an administrator can tell.
    QTest::newRow("no such account") << QStringLiteral("NINGUEM") << true
                                     << QStringLiteral("O usuário NINGUEM não existe no servidor");
    // The owner sees no account but its own, so cannot tell.
    QTest::newRow("owner, who cannot see the accounts") << QStringLiteral("NINGUEM") << false
                                                        << QStringLiteral("só um administrador do servidor vê");
}

void ServerGrantTest::grantTakesOnlyAUserOfTheServer()
{
    QFETCH(QString, grantee);
    QFETCH(bool, asAdministrator);
    QFETCH(QString, expected);
    const HostRun run = frota({QStringLiteral("--grant"), grantee, QStringLiteral("--database"), database_},
                              asAdministrator ? QStringLiteral("SYSDBA") : server_->user(),
                              asAdministrator ? sysdbaPassword_ : server_->password());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(expected), qPrintable(run.output));
    // The success text must be absent too, or a run could announce the grant and still end with 1.
    QVERIFY2(!run.output.contains(QStringLiteral("pode usar a frota")), qPrintable(run.output));
    // Asks the database itself, since a message of refusal does not prove that no grant was made.
    // The catalogue stores plain names in upper case, so "sysdba" is looked up as "SYSDBA".
    QCOMPARE(fleetRoleGrantsTo(grantee.toUpper()), 0);
}

void ServerGrantTest::failedCreationLeavesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("expected");
    // initTestCase() gave the right to create databases to the fixture's own user and not to
    // OUTRO.
    QTest::newRow("no right to create databases") << QStringLiteral("sem-direito.fdb") << other_ << true
                                                  << QStringLiteral("não tem permissão para criar bancos de dados");
    QTest::newRow("a file already there") << QStringLiteral("ocupado.fdb") << server_->user() << true
                                          << QStringLiteral("já existe um arquivo com esse nome no servidor");
    QTest::newRow("no such folder") << QStringLiteral("nenhuma/pasta.fdb") << server_->user() << true
                                    << QStringLiteral("a pasta do arquivo não existe no servidor");
    QTest::newRow("wrong password") << QStringLiteral("senha.fdb") << server_->user() << false
                                    << QStringLiteral("usuário ou senha incorretos");
    // A port nobody listens on.
    QTest::newRow("no server") << QStringLiteral("sem-servidor.fdb") << server_->user() << true
                               << QStringLiteral("o servidor não foi encontrado ou não aceita conexões");
}

void ServerGrantTest::failedCreationLeavesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, user);
    QFETCH(bool, rightPassword);
    QFETCH(QString, expected);
    const QString path = QDir(server_->folder()).filePath(file);
    // Content that is no database, so that a creation which overwrote or emptied the file would
    // show in the comparison below.
    const QByteArray before = "notas de outro programa";
    if (file == QLatin1String("ocupado.fdb")) {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(before);
    }
    // The test function recognises two rows by their file names, this one and ocupado.fdb;
    // renaming either in the data table means changing it here too.
    const quint16 port = file == QLatin1String("sem-servidor.fdb") ? freeLoopbackPort() : server_->port();
    const QString url = QStringLiteral("localhost/%1:%2").arg(port).arg(path);
    const QString password = !rightPassword ? QStringLiteral("errada") : user == other_ ? otherPassword_
                                                                                        : server_->password();

    const HostRun failed = frota({QStringLiteral("--create-database"), url}, user, password);
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.output.contains(expected), qPrintable(failed.output));
    // The engine's raw text must not stand beside the readable reason.
    QVERIFY2(!failed.output.contains(QLatin1String("I/O error")), qPrintable(failed.output));
    if (file == QLatin1String("ocupado.fdb")) {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), before);
        // Frees the name, because the second creation below uses the same path.
        QVERIFY(existing.remove());
    } else {
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    }
    // Nothing in the way of the next try.
    if (!file.contains(QLatin1Char('/'))) {
        // Built again with the real port, because the row without a server used a port where
        // nobody listens.
        const QString served = QStringLiteral("localhost/%1:%2").arg(server_->port()).arg(path);
        // Runs as the fixture's user with the right password, whatever the row used, so that a
        // file left behind by the failure would be the obstacle.
        const HostRun created = frota({QStringLiteral("--create-database"), served}, server_->user(), server_->password());
        QVERIFY2(created.exitCode == 0, qPrintable(created.output));
    }
}

void ServerGrantTest::halfMadeDatabaseIsDropped_data()
{
    QTest::addColumn<bool>("onTheServer");
    QTest::newRow("on the server") << true;
    QTest::newRow("a local file") << false;
}

// A statement of the schema that fails after the file was made.
void ServerGrantTest::halfMadeDatabaseIsDropped()
{
    QFETCH(bool, onTheServer);
    // The local case has no host part in its address, and its file lies in the test's own
    // temporary home.
    const QString path = onTheServer ? QDir(server_->folder()).filePath(QStringLiteral("metade.fdb"))
                                     : home_.filePath(QStringLiteral("metade.fdb"));
    const QString database = onTheServer ? QStringLiteral("localhost/%1:%2").arg(server_->port()).arg(path) : path;
    // The first statement is valid and the second is not SQL, so the failure comes when the file
    // and one table already exist.
    const QStringList broken{QStringLiteral("CREATE TABLE PRIMEIRA (X INTEGER)"), QStringLiteral("ISTO NÃO É SQL")};
    QVERIFY_THROWS_EXCEPTION(EDatabaseCreationError, createDatabase(database, server_->user(), server_->password(), broken));
    QVERIFY2(!QFileInfo::exists(path), qPrintable(path));

    // mid(0, 1) keeps just the valid statement. Success at the same path shows that the failed try
    // left no file in the way.
    QVERIFY_THROWS_NO_EXCEPTION(createDatabase(database, server_->user(), server_->password(), broken.mid(0, 1)));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(dropDatabase(database, server_->user(), server_->password()));
    QVERIFY(!QFileInfo::exists(path));
}

void ServerGrantTest::fullDiskLeavesNoDatabase_data()
{
    // Room on the server's disk, for the point where it fills: while
    // CREATE DATABASE writes its file, during the tables, or during the
    // demo fleet (past the 1.7 MB of an empty database).
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("demo");
    QTest::newRow("while the file is made") << QStringLiteral("256k") << false;
    // The empty database needs about 1.7 MB: 1550k is too little for its tables, while the 1800k
    // of the next row holds them and runs out during the demo fleet.
    QTest::newRow("while the tables are made") << QStringLiteral("1550k") << false;
    QTest::newRow("while the demo fleet goes in") << QStringLiteral("1800k") << true;
}

// A creation that filled the server's disk used to leave its half-made file
// there, without a word, and an empty one on each try after.
void ServerGrantTest::fullDiskLeavesNoDatabase()
{
    QFETCH(QString, size);
    QFETCH(bool, demo);
    // Each size has a folder of its own, such as cheio-256k, so that one row's disk does not cover
    // another's.
    const QString disk = QDir(server_->folder()).filePath(QStringLiteral("cheio-") + size);
    QVERIFY(QDir().mkpath(disk));
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, ("size=" + size).toLatin1().constData()) != 0)
        QSKIP("no tmpfs could be mounted here (needs root or CAP_SYS_ADMIN)");
    // Set up only after the mount worked, so a skipped row unmounts nothing. It also runs when a
    // check below fails and returns early, which matters because the mount lies inside the
    // server's folder.
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(disk).constData()); });
    const QString path = QDir(disk).filePath(QStringLiteral("s1.fdb"));
    const QString url = QStringLiteral("localhost/%1:%2").arg(server_->port()).arg(path);
    QStringList arguments{QStringLiteral("--create-database"), url};
    if (demo)
        arguments << QStringLiteral("--demo");
    const HostRun failed = frota(arguments, server_->user(), server_->password());
    QCOMPARE(failed.exitCode, 1);
    // Either wording will do: the engine's own or the host's translation, depending on where the
    // disk filled.
    QVERIFY2(failed.output.contains(QLatin1String("No space left on device"))
                 || failed.output.contains(QStringLiteral("o disco do servidor está cheio")),
             qPrintable(failed.output));
    // Hidden files are listed too, so that a leftover of any name is noticed.
    const QStringList left = QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left.isEmpty())
        return;
    // What the engine could not make a database of stays, and the message
    // says where and what to do.
    QCOMPARE(left, QStringList{QStringLiteral("s1.fdb")});
    // The leftover is acceptable only if the server really cannot drop it. If this drop worked,
    // the failed creation should have removed the file itself.
    QVERIFY2(!dropDatabase(url, server_->user(), server_->password()), qPrintable(failed.output));
    // The message must give the full path, since someone has to delete that file by hand on the
    // server.
    QVERIFY2(failed.output.contains(QStringLiteral("O servidor deixou no disco o arquivo incompleto \"%1\"").arg(path)),
             qPrintable(failed.output));
}

QTEST_MAIN(ServerGrantTest)
#include "test_server_grant.moc"
