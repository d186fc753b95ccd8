/*
 * Creates a fleet database and gives users access to it, wording failures for the person at the
 * keyboard. create() settles the path first, then makes the database, then fills it with the demo
 * fleet if asked; a failed or interrupted step after the first takes back what the earlier ones
 * made. grant() checks the name, hands the work to the registry and turns a refusal into a
 * sentence. What the registry and demo calls throw as std::exception leaves here as
 * EDatabaseSetupError, so callers have one type to catch. No state is kept between calls.
 */
#include "host/database_setup.h"

#include "host/database_location.h"
#include "host/demo_fleet.h"
#include "registry/db/database_creation.h"
#include "registry/fleet/fleet_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseSetup {

namespace {

// An Exception already carries its text as a QString; other exceptions give bytes from what(),
// read here in the encoding of the user's locale.
QString reasonOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// Ours when we know the refusal, else the server's own text.
QString creationReason(const EDatabaseCreationError& error)
{
    // The known reason comes without its full stop, which is added here; an empty one falls
    // through to the server's reply below.
    if (!error.reason().isEmpty())
        return error.reason() + QLatin1Char('.');
    return QStringLiteral("o servidor recusou a criação.\rResposta do servidor: %1").arg(error.message());
}

// Must run before the creation: create() deletes the file at this path when it fails, and may do
// so because this check found nothing there.
void prepareLocalFile(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists())
        throw EDatabaseSetupError(
            QStringLiteral("O arquivo \"%1\" já existe. Ele não será substituído; escolha outro nome.").arg(path));
    // mkpath makes the missing parents too and succeeds when the folder already exists, so false
    // means it could not be made.
    if (!QDir().mkpath(file.absolutePath()))
        throw EDatabaseSetupError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(file.absolutePath()));
}

QString refusalText(GrantRefusal refusal, const QString& user, const QString& owner)
{
    // Without a default label, the compiler can warn when a new GrantRefusal has no case here.
    // UsersHidden breaks out to the return below, so the function ends in a return even for a
    // value outside the list.
    switch (refusal) {
    case GrantRefusal::Public:
        return QStringLiteral("PUBLIC não é um usuário: o acesso à frota iria para todas as contas do servidor. "
                              "Dê o acesso a cada usuário pelo nome.");
    case GrantRefusal::Administrator:
        return QStringLiteral("O SYSDBA já tem acesso a tudo e não recebe o papel da frota. "
                              "Dê o acesso a cada usuário pelo nome.");
    case GrantRefusal::Role:
        return QStringLiteral("%1 é um papel do banco de dados, não um usuário. Dê o acesso a cada usuário pelo nome.")
            .arg(user);
    case GrantRefusal::NoSuchUser:
        return QStringLiteral("O usuário %1 não existe no servidor. Crie-o (CREATE USER) e rode --grant de novo.")
            .arg(user);
    case GrantRefusal::UsersHidden:
        break;
    }
    // Both values go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the user name would stay as it is.
    return QStringLiteral("Não foi possível confirmar que o usuário %1 existe no servidor: só um administrador do "
                          "servidor vê as contas dos outros, e %2 não é um deles. Rode --grant como SYSDBA "
                          "(ISC_USER=SYSDBA).")
        .arg(user, owner.toUpper());
}

} // namespace

Result create(const QString& database, const QString& user, const QString& password, bool demo,
              const std::function<bool()>& interrupted)
{
    // Trimming serves this test alone; the path goes on to normalized() as it was typed.
    if (database.trimmed().isEmpty())
        throw EDatabaseSetupError(QStringLiteral("Informe o caminho do banco de dados a criar."));
    Result result;
    // The same normalized path serves the creation, the demo fleet, the clean-up and the messages,
    // so they all mean one database whatever the working folder.
    result.database = DatabaseLocation::normalized(database);
    const bool local = DatabaseLocation::isLocal(result.database);
    if (local)
        prepareLocalFile(result.database);
    // An empty function is the default argument and means "not interruptible"; calling it untested
    // would throw std::bad_function_call.
    const auto stopped = [&] { return interrupted && interrupted(); };

    try {
        createFleetDatabase(result.database, user, password);
    } catch (const EDatabaseCreationError& error) {
        // The file was not there before; whatever a failed creation left is ours.
        if (local)
            QFile::remove(result.database);
        // On a server there is no file within reach to remove, so the user is told what was left
        // there instead.
        QString text = QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2")
                           .arg(result.database, creationReason(error));
        // The text after the first colon is the path on the server: "srv/3050:/dados/frota.fdb"
        // gives "/dados/frota.fdb". With no colon indexOf() is -1, so mid(0) keeps the whole
        // string.
        if (!local && !error.leftBehind().isEmpty())
            text += QStringLiteral("\rO servidor deixou no disco o arquivo incompleto \"%1\", que não é um banco de "
                                   "dados e que só se apaga no próprio servidor: peça ao administrador do servidor que "
                                   "o apague e que libere espaço antes de tentar de novo.")
                        .arg(result.database.mid(result.database.indexOf(u':') + 1));
        throw EDatabaseSetupError(text);
    } catch (const std::exception& error) {
        // The same clean-up as above, for errors that are not an EDatabaseCreationError and so
        // have no reason() or leftBehind() to show.
        if (local)
            QFile::remove(result.database);
        throw EDatabaseSetupError(QStringLiteral("Não foi possível criar o banco de dados \"%1\":\r%2")
                                      .arg(result.database, reasonOf(error)));
    }

    // Half a demo database is worth less than none: the user would take it
    // for a complete one. So is one whose making was interrupted.
    const auto undo = [&] {
        // Deleting the file is the fallback for a local database that could not be dropped; for
        // one on a server the drop is the only way.
        if (!dropDatabase(result.database, user, password) && local)
            QFile::remove(result.database);
    };
    // A stop asked for during the creation skips the demo fleet and goes straight to the check
    // below.
    if (demo && !stopped()) {
        try {
            result.demoVehicles = DemoFleet::add(result.database, user, password);
        } catch (const std::exception& error) {
            // The database goes before the new exception leaves the function; the caught error
            // stays alive through the handler, so its reason can still be read afterwards.
            undo();
            throw EDatabaseSetupError(QStringLiteral("Não foi possível gravar a frota de demonstração em \"%1\":\r%2")
                                          .arg(result.database, reasonOf(error)));
        }
    }
    // Asked again, with or without the demo, to catch a stop that came while the fleet was being
    // written. This is the last look: a later stop no longer undoes the database.
    if (stopped()) {
        undo();
        throw EDatabaseSetupError(
            QStringLiteral("A criação do banco de dados \"%1\" foi interrompida; nada foi deixado.").arg(result.database));
    }
    return result;
}

void grant(const QString& database, const QString& owner, const QString& password, const QString& user)
{
    // Checked before the registry is called, so a malformed name is answered without needing the
    // database.
    if (!isPlainUserName(user))
        throw EDatabaseSetupError(
            QStringLiteral("\"%1\" não é um nome de usuário: use letras, números e \"_\", começando por uma letra.")
                .arg(user));
    try {
        grantFleetRole(database, owner, password, user, !DatabaseLocation::isLocal(database));
    } catch (const EGrantRefused& refused) {
        // The message() of this exception takes the place of the user name in the text; the
        // sentence itself comes from refusal(). This handler must stay ahead of the general one,
        // which would otherwise take the refusal.
        throw EDatabaseSetupError(refusalText(refused.refusal(), refused.message(), owner));
    } catch (const std::exception& error) {
        throw EDatabaseSetupError(QStringLiteral("Não foi possível dar ao usuário %1 o acesso à frota em \"%2\":\r%3")
                                      .arg(user.toUpper(), database, reasonOf(error)));
    }
}

} // namespace DatabaseSetup
