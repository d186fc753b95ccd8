/*
 * Turns the command line into HostOptions and supplies the help text; it neither prints nor exits,
 * but leaves a sentence in the error field for the caller to act on. One Parser type declares the
 * options for both parsing and help, so the two agree. Parsing runs in stages: Qt splits the
 * arguments, the values are copied out, then the combinations are checked, and the first problem
 * found is the one reported. hasRawOption() stands apart and reads plain argv, because it has to
 * work before Qt's application object exists.
 */
#include "host/host_options.h"

#include <QCommandLineParser>
#include <cstring>

namespace {

// The options are members with initialisers, so they are complete before the constructor body
// hands them to the parser. One declared with a value name, such as "caminho", requires a value;
// one without, such as demo, is a plain switch.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Banco de dados: um arquivo local ou servidor/porta:caminho. "
                                               "Padrão: o último banco usado, ou o banco de demonstração na pasta "
                                               "de dados do usuário."),
                                QStringLiteral("caminho")};
    QCommandLineOption user{QStringLiteral("user"),
                            QStringLiteral("Usuário do banco de dados. Padrão: ISC_USER, ou SYSDBA; a janela, "
                                           "sem --database, usa o usuário da última conexão."),
                            QStringLiteral("nome")};
    QCommandLineOption open{QStringLiteral("open"),
                            QStringLiteral("Abre o módulo com esta descrição ao iniciar, por exemplo \"Veículos\"."),
                            QStringLiteral("nome")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Grava uma imagem PNG da janela quando a abertura termina, e sai."),
                                  QStringLiteral("arquivo")};
    QCommandLineOption plugins{QStringLiteral("plugins"),
                               QStringLiteral("Pasta dos módulos. Padrão: ../lib/frota/plugins ou a pasta do programa."),
                               QStringLiteral("pasta")};
    QCommandLineOption createDatabase{QStringLiteral("create-database"),
                                      QStringLiteral("Cria um banco de dados novo com as tabelas da frota, e sai. "
                                                     "Um arquivo existente nunca é substituído."),
                                      QStringLiteral("caminho")};
    QCommandLineOption grant{QStringLiteral("grant"),
                             QStringLiteral("--grant USUÁRIO --database BANCO: dá a um usuário do servidor o "
                                            "direito de usar a frota no banco, e sai. Rode como o dono do banco "
                                            "ou o SYSDBA."),
                             QStringLiteral("usuário")};
    QCommandLineOption backup{QStringLiteral("backup"),
                              QStringLiteral("--backup BANCO ARQUIVO.fbk: grava uma cópia de segurança do banco, e sai. "
                                             "Só o SYSDBA ou o dono do banco podem. Num servidor, o arquivo fica no "
                                             "servidor."),
                              QStringLiteral("banco")};
    QCommandLineOption restore{QStringLiteral("restore"),
                               QStringLiteral("--restore ARQUIVO.fbk BANCO_NOVO: cria um banco novo a partir da cópia, "
                                              "e sai. Um banco existente nunca é substituído. Num servidor, os dois "
                                              "caminhos são do servidor."),
                               QStringLiteral("arquivo")};
    // Has no description because it is kept out of the help; the constructor sets the flag for
    // that.
    QCommandLineOption closeCopy{QStringLiteral("close-copy"), QString(), QStringLiteral("banco")};
    QCommandLineOption demo{QStringLiteral("demo"),
                            QStringLiteral("Com --create-database: grava também a frota de demonstração.")};
    // Declared like the other switches: parse() shows nothing and does not exit, so the caller
    // decides when to print the help or the version.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Mostra a versão do programa.")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Frota: abre os módulos de cadastro da frota.\n"
            "A senha do banco vem de ISC_PASSWORD ou é pedida ao abrir; um arquivo local não pede senha.\n"
            "Os erros vão para DUVError.log, na pasta do programa quando ela pode ser gravada; "
            "senão, em $XDG_STATE_HOME/frota (normalmente ~/.local/state/frota).\n"
            "--create-database, --grant, --backup e --restore não abrem janela nem esperam pelo terminal: "
            "saem com 0 quando dão certo, com 1 e o motivo na saída de erros quando falham, e com 2 "
            "quando as opções são inválidas."));
        // With this mode "-database" means the same as "--database"; Qt's default would read it as
        // a row of one-letter options. "-h" and "-v" still work.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Has to come before addOptions(), which stores copies: a flag set afterwards would not
        // reach the parser.
        closeCopy.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOptions({database, user, open, screenshot, plugins, createDatabase, grant, backup, restore, demo,
                           help, version, closeCopy});
    }

    // The commands that do their work and exit, as given.
    QStringList givenCommands() const
    {
        QStringList given;
        // The result follows this list and not the command line: "--restore a --backup b" yields
        // backup, then restore, and the message built from it names them in that order.
        for (const QCommandLineOption* command : {&createDatabase, &grant, &backup, &restore})
            if (parser.isSet(*command))
                given << command->names().constFirst();
        return given;
    }

    // An option that `command` would silently ignore, as a sentence; empty
    // when there is none.
    QString misplacedOption(const QString& command) const
    {
        // --user is not listed, since the commands may take it, and --demo has its own check in
        // parseHostOptions().
        QList<const QCommandLineOption*> ignored{&open, &screenshot, &plugins};
        // Only --grant reads its database from --database. "--backup a.fdb b.fbk --database c.fdb"
        // is therefore turned down, as c.fdb would have no effect.
        if (command != grant.names().constFirst())
            ignored << &database; // the database is the command's own argument
        for (const QCommandLineOption* option : ignored)
            if (parser.isSet(*option))
                return QStringLiteral("--%1 não vale junto com --%2.").arg(option->names().constFirst(), command);
        return QString();
    }
};

} // namespace

// The list must start with the program's name, as QCoreApplication::arguments() does, because
// parse() skips the first entry.
HostOptions parseHostOptions(const QStringList& arguments)
{
    Parser p;
    HostOptions options;
    // On failure the other fields keep their defaults, so help and version read false even if they
    // were on the line.
    if (!p.parser.parse(arguments)) {
        const QStringList unknown = p.parser.unknownOptionNames();
        // An unknown name comes without its dashes, which are put back by length: "x" is shown as
        // "-x" and "cor" as "--cor". Other errors, such as a missing value, have no unknown name
        // and use Qt's own text.
        options.error = unknown.isEmpty()
                            ? QStringLiteral("Opções inválidas: %1").arg(p.parser.errorText())
                            : QStringLiteral("Opção desconhecida: %1%2")
                                  .arg(unknown.constFirst().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                       unknown.constFirst());
        return options;
    }
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    // value() is empty for an option that was not given and the last value for one given twice. An
    // option given with an empty value looks the same as an absent one here, so the checks below
    // ask isSet() where that matters.
    options.database = p.parser.value(p.database);
    options.user = p.parser.value(p.user);
    options.open = p.parser.value(p.open);
    options.screenshot = p.parser.value(p.screenshot);
    options.plugins = p.parser.value(p.plugins);
    options.createDatabase = p.parser.value(p.createDatabase);
    options.demo = p.parser.isSet(p.demo);
    // Trimmed here, so that a value of blanks alone counts as empty in the checks below. The path
    // for --create-database is kept as typed and trimmed only for its check.
    options.grant = p.parser.value(p.grant).trimmed();
    options.backup = p.parser.value(p.backup).trimmed();
    options.restore = p.parser.value(p.restore).trimmed();
    options.closeCopy = p.parser.value(p.closeCopy).trimmed();
    const QStringList positional = p.parser.positionalArguments();
    const QStringList commands = p.givenCommands();
    // Comes first, so the branches below can count on at most one command being given.
    if (commands.size() > 1) {
        options.error = QStringLiteral("Use --%1 ou --%2, não os dois.").arg(commands.at(0), commands.at(1));
    } else if (p.parser.isSet(p.backup) || p.parser.isSet(p.restore)) {
        // These two commands alone take an argument of their own after the option's value:
        // "--backup frota.fdb copia.fbk" gives backup "frota.fdb" and target "copia.fbk". Only one
        // of them can be set at this point, so both fields being empty means the given one had a
        // blank value.
        if (positional.size() != 1 || (options.backup.isEmpty() && options.restore.isEmpty()))
            options.error = p.parser.isSet(p.backup) ? QStringLiteral("Use: frota --backup BANCO ARQUIVO.fbk")
                                                     : QStringLiteral("Use: frota --restore ARQUIVO.fbk BANCO_NOVO");
        else
            options.target = positional.constFirst().trimmed();
    } else if (!positional.isEmpty())
        options.error = QStringLiteral("Argumento inesperado: %1").arg(p.parser.positionalArguments().constFirst());
    else if (options.demo && options.createDatabase.isEmpty())
        options.error = QStringLiteral("--demo só vale junto com --create-database.");
    else if (p.parser.isSet(p.createDatabase) && options.createDatabase.trimmed().isEmpty())
        options.error = QStringLiteral("Informe o caminho do banco de dados a criar.");
    else if (p.parser.isSet(p.grant) && options.grant.isEmpty())
        options.error = QStringLiteral("Informe o usuário que vai usar a frota.");
    else if (p.parser.isSet(p.grant) && options.database.trimmed().isEmpty())
        options.error = QStringLiteral("Informe o banco com --database: frota --grant USUÁRIO --database BANCO");
    // Runs only when nothing else was wrong, so it does not replace an earlier message. Without a
    // command there is nothing to check: --open, --screenshot and --plugins belong to the window.
    if (options.error.isEmpty() && commands.size() == 1)
        options.error = p.misplacedOption(commands.constFirst());
    return options;
}

QString hostHelpText()
{
    // A fresh parser is enough, since the help depends on the declared options and not on what was
    // typed.
    Parser p;
    QString text = p.parser.helpText();
    // Qt's own words, for when its Portuguese texts are not installed.
    text.replace(QLatin1String("Usage:"), QStringLiteral("Uso:"));
    // These replacements run over the whole text, descriptions included, so an option's
    // description must not contain the English words being replaced.
    text.replace(QLatin1String("[options]"), QStringLiteral("[opções]"));
    text.replace(QLatin1String("Options:"), QStringLiteral("Opções:"));
    return text;
}

// The name is passed without dashes. The result says only that the option is there; its value is
// left to parseHostOptions().
bool hasRawOption(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // By convention a bare "--" ends the options, and what follows is plain arguments.
        if (std::strcmp(arg, "--") == 0)
            break;
        while (*arg == '-')
            ++arg;
        // The pointer has moved only if there was a dash, so a plain word "screenshot" does not
        // count. The character after the name must end the argument or be "=":
        // "--screenshot=a.png" matches, "--screenshots" does not. The comparison goes first, as it
        // proves the argument is long enough for arg[length] to be read.
        if (arg != argv[i] && std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '='))
            return true;
    }
    return false;
}
