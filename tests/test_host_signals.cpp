// The host stopped by a signal, as a desktop logout, `kill` or Ctrl+C stop
// it: it closes as its close button closes it and exits 0.
#include "host/host_window.h"
#include "host/termination_signals.h"
#include "registry/fleet/month_names.h"
#include "support/temp_database.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A secret the embedded engine never checks, to look for afterwards.
const QByteArray Password = "segredo-do-sinal";

bool eventually(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* const HostWithEdits = "--host-with-edits";

// The host as main() makes it, in a process of its own, with the vehicle
// module open and a colour typed into it: what a user leaves on the screen
// at a logout. With `question`, the user has pressed the host's close and
// the module's question is up. Prints "ready" once the signal may come.
int runHostWithEdits(int argc, char** argv, const QString& database, bool question)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("frota"));
    HostWindow window;
    TerminationSignals::closeOnSignal(window);
    window.setLogin({database, QStringLiteral("SYSDBA"), QString()});
    window.loadModules(QStringLiteral(FROTA_BIN_DIR));
    window.show();
    const auto ready = [] {
        std::puts("ready");
        std::fflush(stdout);
    };
    QTimer::singleShot(0, &window, [&] {
        auto* colour = window.openModule(QStringLiteral("Veículos"))
                           ? window.moduleArea()->findChild<QLineEdit*>(QStringLiteral("ECor"))
                           : nullptr;
        if (!colour)
            QCoreApplication::exit(3);
        colour->setText(QStringLiteral("VERDE"));
        if (!question) {
            ready();
            return;
        }
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [watch, ready] {
            if (QApplication::activeModalWidget()) {
                watch->stop();
                ready();
            }
        });
        watch->start(50);
        window.close();
    });
    return app.exec();
}

} // namespace

class TestHostSignals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup();

    void closesAsItsCloseButtonDoes_data();
    void closesAsItsCloseButtonDoes();
    void closeThatHangs_data();
    void closeThatHangs();
    void vehicleModuleOnTheEmbeddedEngine_data();
    void vehicleModuleOnTheEmbeddedEngine();
    void creationStoppedBySignalLeavesNothing();
    void unsavedEditsAreNamedNotAskedFor_data();
    void unsavedEditsAreNamedNotAskedFor();

private:
    void start(const QStringList& arguments, const QMap<QString, QString>& environment = {});
    void startProgram(const QString& program, const QStringList& arguments,
                      const QMap<QString, QString>& environment = {});
    bool finish(int timeoutMs = 60000);
    QStringList fixtureLog() const;
    bool settingsSaved() const;
    // Whether the host holds the file open, as an attachment of the embedded engine does.
    bool holdsOpen(const QString& path) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> host_;
};

void TestHostSignals::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestHostSignals::cleanup()
{
    if (host_ && host_->state() != QProcess::NotRunning) {
        host_->kill();
        host_->waitForFinished();
    }
    host_.reset();
}

void TestHostSignals::start(const QStringList& arguments, const QMap<QString, QString>& environment)
{
    startProgram(QStringLiteral(FROTA_BIN_DIR "/frota"), arguments, environment);
}

void TestHostSignals::startProgram(const QString& program, const QStringList& arguments,
                                   const QMap<QString, QString>& environment)
{
    host_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir_->path());
    env.insert("XDG_CONFIG_HOME", dir_->filePath("config"));
    env.insert("XDG_DATA_HOME", dir_->filePath("data"));
    env.insert("XDG_STATE_HOME", dir_->filePath("state"));
    env.insert("ISC_PASSWORD", QString::fromLatin1(Password));
    env.insert("FROTA_FIXTURE_LOG", dir_->filePath("modulo.log"));
    env.remove("ISC_USER");
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    host_->setProcessEnvironment(env);
    host_->setWorkingDirectory(dir_->path());
    // As a desktop starts it: a shell's background job would have SIGINT ignored.
    host_->setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : {SIGTERM, SIGINT, SIGHUP})
            std::signal(number, SIG_DFL);
    });
    host_->start(program, arguments);
    QVERIFY(host_->waitForStarted());
}

bool TestHostSignals::finish(int timeoutMs)
{
    return host_->state() == QProcess::NotRunning || host_->waitForFinished(timeoutMs);
}

QStringList TestHostSignals::fixtureLog() const
{
    return QString::fromLatin1(readFile(dir_->filePath("modulo.log"))).split(u'\n', Qt::SkipEmptyParts);
}

bool TestHostSignals::settingsSaved() const
{
    const QString file = dir_->filePath("config/frota/frota.conf");
    return QFile::exists(file) && QSettings(file, QSettings::IniFormat).contains("janela/geometria");
}

bool TestHostSignals::holdsOpen(const QString& path) const
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(host_->processId());
    for (const QString& fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(folder + '/' + fd).constData(), target, sizeof target);
        if (length > 0 && QFile::decodeName(QByteArray(target, int(length))) == path)
            return true;
    }
    return false;
}

void TestHostSignals::closesAsItsCloseButtonDoes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("box");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    // The box is answered as by Escape, then the module closes.
    QTest::newRow("SIGTERM while the module's box is open") << SIGTERM << true;
}

void TestHostSignals::closesAsItsCloseButtonDoes()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, box);
    QMap<QString, QString> environment;
    if (!box)
        environment.insert("FROTA_FIXTURE_NO_BOX", "1");
    // The host checks the login before it opens a module, so the database is real.
    TempDatabase database;
    start({"--plugins", FROTA_FIXTURE_PLUGIN_DIR, "--database", database.path(), "--open",
           "Módulo de ensaio"},
          environment);
    // The box's own loop runs once the box is up; the opening then waits on it.
    QVERIFY2(eventually([&] { return fixtureLog().contains(box ? "ISC_PASSWORD in the environment=no" : "opened"); }),
             qPrintable(fixtureLog().join('\n')));
    if (box)
        QTest::qWait(300);
    QVERIFY(!settingsSaved());

    QCOMPARE(::kill(pid_t(host_->processId()), signalNumber), 0);
    QVERIFY2(finish(), "the host did not end");

    QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(host_->exitCode(), 0);
    const QStringList log = fixtureLog();
    QStringList expected{"opened", "window closing", "window closed"};
    if (box)
        expected.prepend("box closed");
    const qsizetype from = log.indexOf(expected.first());
    QVERIFY2(from >= 0, qPrintable(log.join('\n')));
    QCOMPARE(log.mid(from), expected);
    QVERIFY(settingsSaved());
}

void TestHostSignals::closeThatHangs_data()
{
    QTest::addColumn<bool>("secondSignal");
    // The close is cut short, the settings saved all the same.
    QTest::newRow("one signal") << false;
    // The user means it: the host ends at once, as the signal ends any program.
    QTest::newRow("a second signal") << true;
}

void TestHostSignals::closeThatHangs()
{
    QFETCH(bool, secondSignal);
    // The host checks the login before it opens a module, so the database is real.
    TempDatabase database;
    start({"--plugins", FROTA_FIXTURE_PLUGIN_DIR, "--database", database.path(), "--open",
           "Módulo de ensaio"},
          {{"FROTA_FIXTURE_NO_BOX", "1"}, {"FROTA_FIXTURE_SLOW_CLOSE", "1"}});
    QVERIFY(eventually([&] { return fixtureLog().contains("opened"); }));

    QCOMPARE(::kill(pid_t(host_->processId()), SIGTERM), 0);
    QVERIFY(eventually([&] { return fixtureLog().contains("window closing"); }));
    if (secondSignal)
        QCOMPARE(::kill(pid_t(host_->processId()), SIGTERM), 0);
    // The module's close would hang for a minute.
    QVERIFY2(finish(30000), "the host did not end");

    QVERIFY(!fixtureLog().contains("window closed"));
    QVERIFY(settingsSaved());
    if (secondSignal) {
        QCOMPARE(host_->exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(host_->exitCode(), 0);
        const QString err = QString::fromLocal8Bit(host_->readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("o fechamento não terminou")), qPrintable(err));
    }
}

void TestHostSignals::vehicleModuleOnTheEmbeddedEngine_data()
{
    QTest::addColumn<bool>("notice");
    QTest::newRow("module open") << false;
    // A document due this month: the module's notice box is open.
    QTest::newRow("notice box open") << true;
}

void TestHostSignals::vehicleModuleOnTheEmbeddedEngine()
{
    QFETCH(bool, notice);
    TempDatabase database;
    database.insertVehicle({{"PLACA", "SIG-0001"},
                            {"ANO_FABRICACAO", 2015},
                            {"ANO_MODELO", 2016},
                            {"TANQUE", 48},
                            {"MES_VENCIMENTO_DOCUMENTO", notice ? monthName(QDate::currentDate().month()) : QString()}});
    start({"--database", database.path(), "--open", "Veículos"});
    // Attached for a while: the host's own check before the opening lets go at once.
    QVERIFY2(eventually([&] {
                 if (!holdsOpen(database.path()))
                     return false;
                 QTest::qWait(1500);
                 return holdsOpen(database.path());
             }),
             "the module did not attach");

    // Taken out of the environment block the process started with.
    const QByteArray environ = readFile(QStringLiteral("/proc/%1/environ").arg(host_->processId()));
    QVERIFY(environ.contains("HOME="));
    QVERIFY(!environ.contains(Password));

    QCOMPARE(::kill(pid_t(host_->processId()), SIGTERM), 0);
    QVERIFY2(finish(), "the host did not end");
    QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
    QVERIFY2(host_->exitCode() == 0, host_->readAllStandardError().constData());
    QVERIFY(settingsSaved());
    QCOMPARE(database.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 1);
}

void TestHostSignals::creationStoppedBySignalLeavesNothing()
{
    const QString path = dir_->filePath("nova.fdb");
    start({"--create-database", path, "--demo"});
    // The handlers are in place before the file is made.
    QVERIFY(eventually([&] { return QFileInfo::exists(path) || host_->state() == QProcess::NotRunning; }, 60000));
    ::kill(pid_t(host_->processId()), SIGTERM);
    QVERIFY2(finish(), "the creation did not end");
    QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
    if (host_->exitCode() == 0)
        QSKIP("the creation ended before the signal came");
    QCOMPARE(host_->exitCode(), 1);
    const QString err = QString::fromLocal8Bit(host_->readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("foi interrompida; nada foi deixado")), qPrintable(err));
    QVERIFY(!QFileInfo::exists(path));
}

void TestHostSignals::unsavedEditsAreNamedNotAskedFor_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("question");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    // Answered as by Escape, Cancelar, and then closed without asking again.
    QTest::newRow("SIGTERM while the question is open") << SIGTERM << true;
}

void TestHostSignals::unsavedEditsAreNamedNotAskedFor()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, question);
    TempDatabase database;
    database.insertVehicle({{"PLACA", "CCC-0003"}, {"COR", "PRATA"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}, {"TANQUE", 48}});
    QStringList arguments{QString::fromLatin1(HostWithEdits), database.path()};
    if (question)
        arguments << QStringLiteral("question");
    startProgram(QCoreApplication::applicationFilePath(), arguments);
    QByteArray out;
    QVERIFY2(eventually([&] {
                 out += host_->readAllStandardOutput();
                 return out.contains("ready") || host_->state() == QProcess::NotRunning;
             }),
             host_->readAllStandardError().constData());
    QVERIFY2(out.contains("ready"), host_->readAllStandardError().constData());

    QCOMPARE(::kill(pid_t(host_->processId()), signalNumber), 0);
    QVERIFY2(finish(), "the host did not end");

    const QString err = QString::fromLocal8Bit(host_->readAllStandardError());
    QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
    QVERIFY2(host_->exitCode() == 0, qPrintable(err));
    // Ended by its close, not by the bound on it: no box held it.
    QVERIFY2(!err.contains(QStringLiteral("o fechamento não terminou")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("frota: Veículos fechado sem gravar as alterações do veículo CCC-0003.\n")),
             qPrintable(err));
    QCOMPARE(database.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("PRATA"));
}

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], HostWithEdits) == 0)
        return runHostWithEdits(argc, argv, QString::fromLocal8Bit(argv[2]), argc >= 4);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHostSignals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_host_signals.moc"
