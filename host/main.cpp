#include "host/backup_cli.h"
#include "host/backup_job.h"
#include "host/close_copy.h"
#include "host/close_copy_log.h"
#include "host/database_location.h"
#include "host/database_setup.h"
#include "host/engine_folders.h"
#include "host/environment_scrub.h"
#include "host/host_locale.h"
#include "host/host_messages.h"
#include "host/host_options.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "host/plugin_folder.h"
#include "host/qt_translations.h"
#include "host/screenshot_session.h"
#include "host/termination_signals.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

void printOut(const QString& text)
{
    // The text goes out in the locale's 8-bit encoding. The flush below sends the line at once
    // even when stdout is a pipe, which is otherwise block buffered.
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fputs(bytes.constData(), stdout);
    std::fflush(stdout);
}

// Commands that show no window, and any run without a display, use the
// offscreen platform, so they work over ssh and in scripts, and a bad
// command line is told as such rather than as Qt's failure to find a
// display. A command does so whatever platform the session names, since a
// desktop's choice may reach a job that has no display. True when a window
// was asked for that no display can show.
bool choosePlatform(int argc, char** argv)
{
    const bool windowless = hasRawOption(argc, argv, "create-database") || hasRawOption(argc, argv, "grant")
                            || hasRawOption(argc, argv, "backup") || hasRawOption(argc, argv, "restore")
                            || hasRawOption(argc, argv, "close-copy") || hasRawOption(argc, argv, "help")
                            || hasRawOption(argc, argv, "h") || hasRawOption(argc, argv, "version")
                            || hasRawOption(argc, argv, "v");
    if (windowless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return noDisplay && !hasRawOption(argc, argv, "screenshot");
}

// --user, else ISC_USER, else SYSDBA, as the help says. The window, on the
// database it remembers, comes back with the user it remembers with it;
// the commands never take it.
QString userName(const HostOptions& options, bool rememberedDatabase = false)
{
    if (!options.user.trimmed().isEmpty())
        return options.user.trimmed();
    if (!qEnvironmentVariable("ISC_USER").trimmed().isEmpty() || !rememberedDatabase)
        return DatabaseLocation::defaultUserName();
    const QString remembered = HostSettings::user();
    return remembered.isEmpty() ? DatabaseLocation::defaultUserName() : remembered;
}

// ISC_PASSWORD, as the Firebird client takes it, read once and taken out of
// the environment at once: every process started from here would inherit it.
std::optional<QString> takeEnvironmentPassword()
{
    // Unset and set-but-empty stay distinct: nullopt lets password() go on to its other sources,
    // while an empty text is taken as the password itself.
    if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return std::nullopt;
    // The value has to be copied before the calls below destroy it; from then on the returned text
    // is what the rest of the program works with.
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    // The start-up copy stays readable in /proc/PID/environ after an unset.
    overwriteEnvironmentValue("ISC_PASSWORD");
    qunsetenv("ISC_PASSWORD");
    return password;
}

// The password from the environment; a local file needs none (the embedded
// engine checks no password); a server gets a masked prompt.
QString password(const DatabaseLogin& login, const std::optional<QString>& fromEnvironment, bool mayPrompt)
{
    if (fromEnvironment)
        return *fromEnvironment;
    if (DatabaseLocation::isLocal(login.database))
        return QString();
    if (!mayPrompt) {
        HostMessages::print(QStringLiteral("ISC_PASSWORD não está definida: o servidor recebe uma senha vazia para o "
                                           "usuário %1. Defina ISC_PASSWORD com a senha dele se o servidor a recusar.")
                                .arg(login.user.toUpper()));
        return QString();
    }
    QInputDialog prompt;
    prompt.setWindowTitle(QStringLiteral("Senha"));
    prompt.setLabelText(QStringLiteral("Senha do usuário %1 em %2:").arg(login.user, login.database));
    prompt.setTextEchoMode(QLineEdit::Password);
    prompt.setOkButtonText(QStringLiteral("OK"));
    prompt.setCancelButtonText(QStringLiteral("Cancelar"));
    return prompt.exec() == QDialog::Accepted ? prompt.textValue() : QString();
}

int createDatabase(const HostOptions& options, const std::optional<QString>& environmentPassword)
{
    HostMessages::setBatchMode(true);
    DatabaseLogin login{DatabaseLocation::normalized(options.createDatabase), userName(options), QString()};
    login.password = password(login, environmentPassword, false);
    try {
        const DatabaseSetup::Result result = DatabaseSetup::create(
            login.database, login.user, login.password, options.demo, [] { return TerminationSignals::requested() != 0; });
        if (options.demo)
            printOut(QStringLiteral("Banco de dados criado em %1 com %2 veículos de demonstração.")
                         .arg(result.database)
                         .arg(result.demoVehicles));
        else
            printOut(QStringLiteral("Banco de dados criado em %1.").arg(result.database));
        return 0;
    } catch (const Exception& error) {
        HostMessages::error(nullptr, error.message());
    } catch (const std::exception& error) {
        HostMessages::error(nullptr, QStringLiteral("Não foi possível criar o banco de dados \"%1\". Tente de novo; se o "
                                                    "erro continuar, mostre ao administrador a mensagem abaixo:\r%2")
                                         .arg(login.database, QString::fromLocal8Bit(error.what())));
    }
    return 1;
}

// --database, else the one used last, else the demo database.
QString chosenDatabase(const HostOptions& options)
{
    if (!options.database.trimmed().isEmpty())
        return DatabaseLocation::normalized(options.database);
    if (!HostSettings::database().isEmpty())
        return DatabaseLocation::normalized(HostSettings::database());
    return DatabaseLocation::normalized(DatabaseLocation::defaultDatabasePath());
}

int grantUser(const HostOptions& options, const std::optional<QString>& environmentPassword)
{
    HostMessages::setBatchMode(true);
    DatabaseLogin login{DatabaseLocation::normalized(options.database), userName(options), QString()};
    login.password = password(login, environmentPassword, false);
    try {
        DatabaseSetup::grant(login.database, login.user, login.password, options.grant);
        printOut(QStringLiteral("O usuário %1 pode usar a frota em %2.").arg(options.grant.toUpper(), login.database));
        return 0;
    } catch (const Exception& error) {
        HostMessages::error(nullptr, error.message());
    }
    return 1;
}

// --backup, --restore and the copy at close: no window, a line of result.
int backupCommand(const HostOptions& options, const std::optional<QString>& environmentPassword)
{
    HostMessages::setBatchMode(true);
    // The copy at close is handled before any login is built, so it asks for neither user nor
    // password here.
    if (!options.closeCopy.isEmpty())
        return CloseCopy::run(options.closeCopy);
    // The login always belongs to the database, not to the copy. A backup of A into T logs in to A
    // and writes T; a restore of F into T reads F and logs in to T.
    const QString database = options.backup.isEmpty() ? options.target : options.backup;
    DatabaseLogin login{DatabaseLocation::normalized(database), userName(options), QString()};
    login.password = password(login, environmentPassword, false);
    return options.backup.isEmpty() ? BackupCli::restore(options.restore, login) : BackupCli::backup(login, options.target);
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> environmentPassword = takeEnvironmentPassword();
    const bool noDisplay = choosePlatform(argc, argv);
    EngineFolders::usePrivateFolders();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("frota"));
    QCoreApplication::setApplicationName(QStringLiteral("frota"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FROTA_VERSION));
    applyHostLocale();
    installQtTranslations();

    const HostOptions options = parseHostOptions(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        HostMessages::print(QStringLiteral("%1\nUse --help para ver as opções.").arg(options.error));
        return 2;
    }
    if (options.help) {
        printOut(hostHelpText());
        return 0;
    }
    if (options.version) {
        printOut(QStringLiteral("Frota %1").arg(QStringLiteral(FROTA_VERSION)));
        return 0;
    }
    if (!options.createDatabase.isEmpty() || !options.grant.isEmpty())
        TerminationSignals::stopOnSignal();
    if (!options.createDatabase.isEmpty())
        return createDatabase(options, environmentPassword);
    if (!options.grant.isEmpty())
        return grantUser(options, environmentPassword);
    if (!options.backup.isEmpty() || !options.restore.isEmpty() || !options.closeCopy.isEmpty())
        return backupCommand(options, environmentPassword);

    if (noDisplay) {
        HostMessages::print(QStringLiteral("Não há tela para mostrar a janela: DISPLAY e WAYLAND_DISPLAY não estão "
                                           "definidas. Abra o Frota numa sessão gráfica, ou use --screenshot."));
        return 1;
    }
    const bool screenshot = !options.screenshot.isEmpty();
    HostMessages::setBatchMode(screenshot);

    const bool databaseGiven = !options.database.trimmed().isEmpty();
    DatabaseLogin login;
    login.database = chosenDatabase(options);
    login.user = userName(options, !databaseGiven);
    login.password = password(login, environmentPassword, !screenshot);

    HostWindow window;
    TerminationSignals::closeOnSignal(window);
    window.setLogin(login);
    // The local databases used in this run get their copy at close.
    QStringList usedDatabases;
    QObject::connect(&window, &HostWindow::moduleOpened, &window, [&] { usedDatabases << window.login().database; });
    window.loadModules(pluginFolder(QCoreApplication::applicationDirPath(), options.plugins));
    window.show();

    ScreenshotSession session(&window, options.screenshot);
    if (screenshot)
        session.start();

    QTimer::singleShot(0, &window, [&] {
        const QStringList problems = window.loadProblems();
        if (window.moduleCount() == 0)
            HostMessages::error(&window, problems.join(QLatin1Char('\r')));
        else if (screenshot)
            for (const QString& problem : problems)
                HostMessages::print(problem);

        // What a backup or a restore killed midway left goes, and a copy at
        // close among it is told as a failed one.
        BackupJob::removeUnfinished(CloseCopy::folder());
        if (DatabaseLocation::isLocal(login.database))
            BackupJob::removeUnfinished(QFileInfo(login.database).absolutePath());
        if (const QString failure = CloseCopyLog::takeLastFailure(); !failure.isEmpty())
            HostMessages::error(&window, failure);

        if (!databaseGiven && !DatabaseLocation::exists(login.database)) {
            if (screenshot)
                HostMessages::print(QStringLiteral("o banco de dados %1 não existe.").arg(login.database));
            else
                window.editConnection();
        }

        if (!options.open.isEmpty() && window.moduleCount() > 0 && !window.openModule(options.open))
            HostMessages::error(&window, QStringLiteral("Módulo \"%1\" não encontrado.").arg(options.open));

        if (screenshot)
            session.finish();
    });
    const int exitCode = app.exec();
    if (!screenshot)
        CloseCopy::startAfterClose(usedDatabases, QCoreApplication::applicationFilePath());
    return exitCode;
}
