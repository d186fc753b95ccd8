// The host executable end to end: database creation, screenshots, plug-ins.
#include "support/db_session.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the host left behind. exitCode stays -1 unless the process ended by itself, so a
// hung or crashed host can't match the 0, 1 or 2 that the tests expect.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Each test starts the built host as a separate process and judges it by exit code, output and the
// files it leaves. The slots ending in _data supply the rows for the slot of the same name, which
// QtTest runs once per row.
class TestHostCli : public QObject {
    Q_OBJECT

private slots:
    // This sets the locale of the test process alone; a started host takes its own from its
    // environment.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // QtTest calls this before every test function and every data row, so no row sees files that
    // another one left.
    void init();

    void createsDemoFleet();
    void refusesToOverwrite_data();
    void refusesToOverwrite();
    void screenshotOfOpenedModule();
    void handsOverOpening_data();
    void handsOverOpening();
    void failedLoginOpensNoModule();
    void pluginFolderProblems_data();
    void pluginFolderProblems();
    void badCommandLine_data();
    void badCommandLine();
    void withoutADisplay_data();
    void withoutADisplay();
    void commandsTakeTheDocumentedUser_data();
    void commandsTakeTheDocumentedUser();
    void helpInPortuguese();

private:
    Run frota(const QStringList& arguments, const QMap<QString, QString>& environment = {});
    int count(const QString& database, const QString& sql);
    QString demoDatabase();

    // Held by pointer so that init() can swap in a new folder; destroying the old object removes
    // its folder from disk.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestHostCli::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Runs the host to its end and returns what it printed. The environment is built in layers: the
// system's, then the test's own settings, then the caller's entries, which win because they are
// inserted last.
Run TestHostCli::frota(const QStringList& arguments, const QMap<QString, QString>& environment)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Settings and the default database stay inside the test's folder.
    env.insert("HOME", dir_->path());
    // Both XDG variables take precedence over HOME, so setting HOME alone would not be enough in a
    // session that defines them.
    env.insert("XDG_CONFIG_HOME", dir_->filePath("config"));
    env.insert("XDG_DATA_HOME", dir_->filePath("data"));
    // Credentials from the shell that runs the tests must not decide a result. They are removed
    // before the caller's entries go in, so a row that passes ISC_PASSWORD or ISC_USER still gets
    // it.
    env.remove("ISC_PASSWORD");
    env.remove("ISC_USER");
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    // Relative names in the arguments, such as "a.fdb", resolve inside the test's folder.
    process.setWorkingDirectory(dir_->path());
    process.start(QStringLiteral(FROTA_BIN_DIR "/frota"), arguments);
    Run run;
    // The limit is three minutes. waitForFinished() is also false when the program could not be
    // started, so that case ends here too, with exitCode still -1.
    if (!process.waitForFinished(180000)) {
        process.kill();
        // Waits for the killed process to go, so that the QProcess isn't destroyed while it still
        // runs.
        process.waitForFinished();
        run.err = QStringLiteral("(did not finish)");
        return run;
    }
    // exitCode() means nothing after a crash, hence the check of the exit status first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Returns the first column of the first row as an integer, so the query should be one that yields
// a row whatever the data, such as SELECT COUNT(*).
int TestHostCli::count(const QString& database, const QString& sql)
{
    DbSession session(database, QStringLiteral("SYSDBA"));
    session.query.addSql(sql);
    session.query.open();
    return session.query.field(0).asInteger();
}

// Creates the demo fleet in the test's folder and returns its path, or an empty string if the host
// failed. QVERIFY can't be used in a function that returns a value, so callers must check for the
// empty string themselves.
QString TestHostCli::demoDatabase()
{
    const QString database = dir_->filePath("frota.fdb");
    const Run run = frota({"--create-database", database, "--demo"});
    if (run.exitCode != 0)
        qWarning().noquote() << run.err;
    return run.exitCode == 0 ? database : QString();
}

void TestHostCli::createsDemoFleet()
{
    const QString database = demoDatabase();
    QVERIFY(!database.isEmpty());
    QCOMPARE(count(database, "SELECT COUNT(*) FROM VEICULOS"), 25);
    QCOMPARE(count(database, "SELECT COUNT(*) FROM MOTORISTA"), 8);
    QCOMPARE(count(database, "SELECT COUNT(*) FROM VEICULOS WHERE FOTO IS NULL"), 0);

    const QStringList months{"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO",
                             "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    // month() counts from 1 and the list from 0, so month - 1 is the current month and month % 12
    // the next. In March (3) these are indexes 2 and 3, MARÇO and ABRIL; in December (12) they are
    // 11 and 0, DEZEMBRO and JANEIRO.
    const int month = QDate::currentDate().month();
    for (const QString& due : {months.at(month - 1), months.at(month % 12)}) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE MES_VENCIMENTO_DOCUMENTO = '%1'").arg(due);
        QVERIFY2(count(database, sql) >= 2, qPrintable(due));
    }
    // Every month name, "MARÇO" included, is stored as the module compares it;
    // two vehicles have no month.
    const QString all = QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE MES_VENCIMENTO_DOCUMENTO IN ('%1')")
                            .arg(months.join(QStringLiteral("', '")));
    // 25 vehicles less the two without a month. A name stored with another spelling or encoding
    // would match nothing in the list and lower the count.
    QCOMPARE(count(database, all), 23);
}

void TestHostCli::refusesToOverwrite_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("a database") << true;
    QTest::newRow("any other file") << false;
}

// Creating a database over an existing file must fail and leave that file as it was, byte for
// byte, whether or not it is a database.
void TestHostCli::refusesToOverwrite()
{
    QFETCH(bool, database);
    const QString path = dir_->filePath("frota.fdb");
    if (database) {
        // Made without --demo, while the second attempt asks for it: if the host did write to the
        // file, the content would differ.
        QCOMPARE(frota({"--create-database", path}).exitCode, 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope at the end of this block,
        // before it is read back below.
        file.write("notas importantes");
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray content = before.readAll();
    // Closed before the host runs, so the test doesn't hold the file open meanwhile.
    before.close();

    const Run run = frota({"--create-database", path, "--demo"});
    // 1 is a command that was understood but refused; a faulty command line gives 2, as
    // badCommandLine() checks.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("já existe")), qPrintable(run.err));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
}

void TestHostCli::screenshotOfOpenedModule()
{
    const QString database = demoDatabase();
    QVERIFY(!database.isEmpty());
    const QString picture = dir_->filePath("tela.png");
    const Run run = frota({"--database", database, "--open", "Veículos", "--screenshot", picture});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QImage image(picture);
    // QImage is null when the file is missing as well as when it can't be decoded, so this covers
    // both.
    QVERIFY2(!image.isNull(), qPrintable(run.err));
    QVERIFY(image.width() >= 640 && image.height() >= 480);
    QVERIFY2(!run.err.contains(QStringLiteral("Nenhum módulo")), qPrintable(run.err));
    // The demo fleet has documents due, so the module's notice was drawn and answered.
    QVERIFY2(run.err.contains(QStringLiteral("PARA VENCER ESSE MÊS")), qPrintable(run.err));
    // Pictures of message boxes are named after the requested one: tela.png gives
    // tela-mensagem1.png for the first box.
    QVERIFY(!QImage(dir_->filePath("tela-mensagem1.png")).isNull());
}

void TestHostCli::handsOverOpening_data()
{
    QTest::addColumn<QString>("password");
    // An empty password means that ISC_PASSWORD is not set at all; the log is then expected to
    // hold "password=" with nothing after it.
    QTest::newRow("local file, no password") << QString();
    QTest::newRow("password from ISC_PASSWORD") << QStringLiteral("segr3do");
}

// What CallProc receives, as the stand-in module records it.
void TestHostCli::handsOverOpening()
{
    QFETCH(QString, password);
    const QString log = dir_->filePath("modulo.log");
    QMap<QString, QString> environment{{"FROTA_FIXTURE_LOG", log}};
    if (!password.isEmpty())
        environment.insert("ISC_PASSWORD", password);
    // The host tries the login before it opens the module: a fleet database
    // that OPERADOR may use.
    const QString database = dir_->filePath("frota.fdb");
    // The order matters: the database has to exist before OPERADOR can be granted access to it.
    QCOMPARE(frota({"--create-database", database}).exitCode, 0);
    QCOMPARE(frota({"--grant", "OPERADOR", "--database", database}).exitCode, 0);
    const QString picture = dir_->filePath("tela.png");
    const Run run = frota({"--plugins", FROTA_FIXTURE_PLUGIN_DIR, "--database", database, "--user", "OPERADOR",
                           "--open", "Módulo de ensaio", "--screenshot", picture},
                          environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Windows-1252 bytes: "ó" is one byte.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The entries are in the order in which the log must have them. The caption is split because
    // "d" is a hexadecimal digit: unsplit, the escape would run on as \xf3d.
    const QList<QByteArray> expected{
        "caption=M\xf3" // NOLINT(bugprone-suspicious-missing-comma): split so the escape ends
        "dulo de ensaio",
        "parent=found",
        "moduleId=1",
        "reserved=0",
        "database=" + QFile::encodeName(database),
        "user=OPERADOR",
        "password=" + password.toLatin1(),
        "versionFile=" FROTA_BIN_DIR "/frota",
        // Read once, the password leaves the environment that started processes inherit.
        "ISC_PASSWORD in the environment=no",
        "box closed",
    };
    // Compares only as many lines as are expected, so the empty piece that split() gives after a
    // final newline does no harm. A log that is too short still fails, since mid() then returns
    // fewer lines.
    QCOMPARE(lines.mid(0, expected.size()), expected);

    // The callbacks reach the status bar; the garbage above EnabledL1's low byte is ignored.
    QVERIFY2(run.err.contains(QStringLiteral("Módulo de ensaio aberto")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("minimizado")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Aviso de ensaio")), qPrintable(run.err));
    // The guard is needed because contains() is true for an empty string, which would fail the row
    // without a password.
    if (!password.isEmpty())
        QVERIFY2(!run.err.contains(password) && !run.out.contains(password), "the password was shown");

    // The module's box, drawn over the host window, and the final picture.
    const QImage withBox(dir_->filePath("tela-mensagem1.png"));
    const QImage final(picture);
    QVERIFY(!withBox.isNull() && !final.isNull());
    // With equal sizes established, the inequality below can only come from what was drawn.
    QCOMPARE(withBox.size(), final.size());
    QVERIFY(withBox != final);
}

// A login that fails says why in the Conectar dialog's words, and no module
// opens: it used to say only "Módulo iniciando com recursos limitados.".
void TestHostCli::failedLoginOpensNoModule()
{
    const QString log = dir_->filePath("modulo.log");
    // The folder nao-existe is not created, so the login fails on a missing file.
    const QString database = dir_->filePath("nao-existe/frota.fdb");
    const Run run = frota({"--plugins", FROTA_FIXTURE_PLUGIN_DIR, "--database", database, "--open", "Módulo de ensaio",
                           "--screenshot", dir_->filePath("tela.png")},
                          {{"FROTA_FIXTURE_LOG", log}});
    QVERIFY2(run.err.contains(QStringLiteral("O arquivo do banco de dados \"%1\" não existe.").arg(database)),
             qPrintable(run.err));
    // The module itself must have been found; otherwise the absent log would prove nothing about
    // the login.
    QVERIFY2(!run.err.contains(QStringLiteral("não encontrado")), qPrintable(run.err));
    QVERIFY2(!QFile::exists(log), "CallProc ran");
}

void TestHostCli::pluginFolderProblems_data()
{
    // Content of the file put in the plug-in folder; empty means that no file is written.
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty folder") << QByteArray() << QStringLiteral("Nenhum módulo encontrado em");
    QTest::newRow("broken library") << QByteArray("lixo") << QStringLiteral("Não foi possível carregar libquebrado.so");
}

void TestHostCli::pluginFolderProblems()
{
    QFETCH(QByteArray, library);
    QFETCH(QString, message);
    const QString plugins = dir_->filePath("plugins");
    QVERIFY(QDir().mkpath(plugins));
    if (!library.isEmpty()) {
        // The row's expected message names this file, so the two must change together.
        QFile file(plugins + "/libquebrado.so");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(library);
    }
    const QString picture = dir_->filePath("tela.png");
    const Run run = frota({"--plugins", plugins, "--open", "Veículos", "--screenshot", picture});
    // A folder without usable modules is reported but isn't fatal: the host still exits with 0 and
    // draws its window.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QImage(picture).isNull());
}

void TestHostCli::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The password never travels on the command line.
    QTest::newRow("password option") << QStringList{"--password", "segredo"}
                                     << QStringLiteral("Opção desconhecida: --password");
    QTest::newRow("demo alone") << QStringList{"--demo"} << QStringLiteral("--demo só vale junto com --create-database");
    // Without --database it granted on whatever database was used last.
    QTest::newRow("grant without its database") << QStringList{"--grant", "ANA"}
                                                << QStringLiteral("Informe o banco com --database");
    QTest::newRow("two commands") << QStringList{"--create-database", "a.fdb", "--grant", "ANA", "--database", "a.fdb"}
                                  << QStringLiteral("Use --create-database ou --grant, não os dois.");
    // Options that a command would pass over without a word.
    QTest::newRow("database beside a backup") << QStringList{"--database", "a.fdb", "--backup", "b.fdb", "b.fbk"}
                                              << QStringLiteral("--database não vale junto com --backup.");
    QTest::newRow("open beside a restore") << QStringList{"--restore", "a.fbk", "b.fdb", "--open", "Veículos"}
                                           << QStringLiteral("--open não vale junto com --restore.");
    QTest::newRow("screenshot beside a grant")
        << QStringList{"--grant", "ANA", "--database", "a.fdb", "--screenshot", "a.png"}
        << QStringLiteral("--screenshot não vale junto com --grant.");
}

// The files named in the rows don't exist. The arguments must be refused before any of them is
// looked for, with exit code 2.
void TestHostCli::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = frota(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestHostCli::withoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // A value here also makes the test set DISPLAY, to a server that isn't there.
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM; empty: unset
    // All ended in Qt's English "could not connect to display" and an abort.
    QTest::newRow("a bad command line") << QStringList{"--user"} << 2 << QStringLiteral("frota: Opções inválidas: ")
                                        << QByteArray();
    QTest::newRow("the window") << QStringList{} << 1 << QStringLiteral("frota: Não há tela para mostrar a janela")
                                << QByteArray();
    // A desktop session's platform, set for a cron job or over ssh: a
    // command opens no window, so it needs no display.
    QTest::newRow("a command under the desktop's platform")
        << QStringList{"--create-database", QStringLiteral("frota.fdb")} << 0 << QString() << QByteArray("xcb");
}

// Starts the process itself instead of through frota(), which sets the offscreen platform and
// would so hide the very case under test.
void TestHostCli::withoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QByteArray, platform);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", QString::fromLatin1(platform));
        env.insert("DISPLAY", ":59"); // no X server there
    }
    // The row with a command passes the bare name frota.fdb, which is created here.
    process.setWorkingDirectory(dir_->path());
    env.insert("HOME", dir_->path());
    env.insert("XDG_CONFIG_HOME", dir_->filePath("config"));
    env.insert("XDG_DATA_HOME", dir_->filePath("data"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(FROTA_BIN_DIR "/frota"), arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // Checked before the exit code, since an abort counts as a crash and leaves no valid code.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // An empty message is contained in any text, so the row that expects success is judged by its
    // exit status and code alone.
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestHostCli::commandsTakeTheDocumentedUser_data()
{
    QTest::addColumn<QString>("iscUser");
    QTest::addColumn<QStringList>("userOption");
    QTest::addColumn<bool>("refused");
    // The user of the last connection stays with the window.
    QTest::newRow("not the user of the last connection") << QString() << QStringList() << false;
    QTest::newRow("ISC_USER") << "ANA" << QStringList() << true;
    // Given in lower case, yet the refusal below must name ANA.
    QTest::newRow("--user") << QString() << QStringList{"--user", "ana"} << true;
    QTest::newRow("--user over ISC_USER") << "ANA" << QStringList{"--user", "SYSDBA"} << false;
}

// After a login as ANA on a server, --backup of a local file took the ANA
// kept in frota.conf, and failed in the engine's English.
void TestHostCli::commandsTakeTheDocumentedUser()
{
    QFETCH(QString, iscUser);
    QFETCH(QStringList, userOption);
    QFETCH(bool, refused);
    const QString database = dir_->filePath("frota.fdb");
    QCOMPARE(frota({"--create-database", database}).exitCode, 0);
    // frota() points XDG_CONFIG_HOME at "config", so this is where the host looks for its
    // settings.
    QVERIFY(QDir().mkpath(dir_->filePath("config/frota")));
    QFile settings(dir_->filePath("config/frota/frota.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Written after the database was created, so that the earlier run can't replace it. The user
    // kept here must not reach the backup, which the first row shows by succeeding.
    settings.write("[conexao]\nbanco=servidor/3050:/dados/frota.fdb\nusuario=ANA\n");
    // Flushes the text to disk before the host reads it.
    settings.close();

    const QString file = dir_->filePath("copia.fbk");
    QMap<QString, QString> environment;
    if (!iscUser.isEmpty())
        environment.insert("ISC_USER", iscUser);
    const Run run = frota(QStringList{"--backup", database, file} + userOption, environment);
    if (!refused) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(QFile::exists(file));
        return;
    }
    QCOMPARE(run.exitCode, 1);
    // The line break at either end makes the match cover a whole line of the output.
    const QString refusal = QStringLiteral("\nfrota: Só o SYSDBA ou o dono do banco podem fazer a cópia de segurança de "
                                           "\"%1\"; o usuário ANA não pode.\n")
                                .arg(database);
    // The added line break lets the refusal match when it is the very first line.
    QVERIFY2(("\n" + run.err).contains(refusal), qPrintable(run.err));
    QVERIFY2(!run.err.contains("must be"), qPrintable(run.err));
    // A refused backup must leave no file behind.
    QVERIFY(!QFile::exists(file));
}

// Accents come out as UTF-8, and the help says where the error log is.
void TestHostCli::helpInPortuguese()
{
    QProcess process;
    process.start(QStringLiteral(FROTA_BIN_DIR "/frota"), {"--help"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // Kept as bytes: decoding would hide the encoding that is being checked.
    const QByteArray help = process.readAllStandardOutput();
    // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part
    // of the escape \xB5.
    QVERIFY2(help.contains("[op\xC3\xA7\xC3\xB5"
                           "es]"),
             help.constData());
    QVERIFY2(help.contains("Op\xC3\xA7\xC3\xB5"
                           "es:"),
             help.constData());
    // C3 83 is what the byte C3 becomes when text already in UTF-8 is encoded a second time, as
    // "ç" (C3 A7) would be.
    QVERIFY2(!help.contains("\xC3\x83"), help.constData());
    QVERIFY2(help.contains("DUVError.log"), help.constData());
    QVERIFY2(help.contains("~/.local/state/frota"), help.constData());
}

// The class is declared in a .cpp file, so its moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(TestHostCli)
#include "test_host_cli.moc"
