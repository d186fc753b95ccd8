/*
 * Tests a login by really using it: attach with the fleet role, then read from the vehicle table.
 * check() notes how far it got in a flag, and classify() turns the database fault plus that flag
 * into a failure kind and a message for the user. The flag matters because the same fault means
 * different things before and after the attachment. Errors come back as a Result, not as
 * exceptions.
 */
#include "host/connection_check.h"

#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/fleet_database.h"

namespace ConnectionCheck {

namespace {

// A check waits no longer than this for a server.
constexpr int kTimeoutMs = 10000;

// `reading`: the attachment was made and reading the vehicle table failed.
Result classify(const EDatabaseError& error, const DatabaseLogin& login, bool reading)
{
    const auto result = [](Failure failure, const QString& message) { return Result{failure, message}; };
    switch (error.fault()) {
    case DatabaseFault::WrongLogin:
        return result(Failure::WrongLogin, QStringLiteral("Usuário ou senha incorretos para %1.").arg(login.database));
    case DatabaseFault::FileInUse:
        return result(Failure::InUse,
                      QStringLiteral("O banco de dados \"%1\" já está aberto em outro programa. Um arquivo local "
                                     "serve a um programa de cada vez; para vários usuários ou janelas ao mesmo "
                                     "tempo, use um servidor Firebird (veja \"Vários usuários\" no README).")
                          .arg(login.database));
    case DatabaseFault::NoPermission:
        // After attaching, the missing right is on the tables, which the owner can grant; before
        // it, the database file itself could not be opened.
        if (reading)
            return result(Failure::NoPermission,
                          QStringLiteral("O usuário %1 não tem permissão para usar a frota em \"%2\". O dono do banco "
                                         "pode dar o acesso com: frota --grant %1")
                              .arg(login.user.toUpper(), login.database));
        // Here the attachment itself was refused, so advice about granting access would not help.
        return result(Failure::NoPermission,
                      QStringLiteral("Sem permissão para abrir o arquivo do banco de dados \"%1\".").arg(login.database));
    case DatabaseFault::Unreachable:
    case DatabaseFault::ConnectionLost:
    case DatabaseFault::NotAnswering:
        return result(Failure::Unreachable,
                      QStringLiteral("Não foi possível falar com o servidor de \"%1\". Confira se o servidor "
                                     "Firebird está funcionando e se o nome e a porta estão certos.")
                          .arg(login.database));
    case DatabaseFault::NoSuchFile:
        return result(Failure::NoSuchFile, QStringLiteral("O arquivo do banco de dados \"%1\" não existe.").arg(login.database));
    case DatabaseFault::NotADatabase:
        return result(Failure::NotADatabase, QStringLiteral("\"%1\" não é um banco de dados da frota.").arg(login.database));
    // Faults without a case of their own go on to the checks below the switch.
    default:
        break;
    }
    // Attached, but the vehicle table cannot be read: not the fleet's database.
    if (reading && error.fault() == DatabaseFault::Other)
        return result(Failure::NotADatabase, QStringLiteral("\"%1\" não é um banco de dados da frota.").arg(login.database));
    // DatabaseFault::Other while attaching ends here with the engine's own text; the same fault
    // while reading was taken above as NotADatabase.
    return result(Failure::Other, QStringLiteral("Não foi possível conectar a \"%1\":\r%2").arg(login.database, error.message()));
}

} // namespace

Result check(const DatabaseLogin& login)
{
    // Declared outside the try block so the handler can still see how far the check got.
    bool reading = false;
    try {
        Connection connection;
        // Set before open(), so the limit is in place when the attachment begins.
        connection.setResponseTimeout(kTimeoutMs);
        connection.setDatabaseName(login.database);
        connection.params() << QStringLiteral("user_name=") + login.user << QStringLiteral("password=") + login.password
                            << QStringLiteral("role_name=") + QString::fromLatin1(kFleetRole);
        connection.open();
        // From here on a failure concerns the tables and no longer the attachment.
        reading = true;
        Transaction transaction(&connection);
        Query query(&connection, &transaction);
        transaction.start();
        // One row is enough, and its value is not looked at: an empty table passes, while a
        // missing or forbidden one throws.
        query.addSql(QStringLiteral("SELECT FIRST 1 PLACA FROM VEICULOS"));
        query.open();
        query.close();
        // Nothing was written, so there is nothing to commit.
        transaction.rollback();
        connection.close();
    } catch (const EDatabaseError& error) {
        return classify(error, login, reading);
    } catch (const std::exception& error) {
        return {Failure::Other, QStringLiteral("Não foi possível conectar a \"%1\":\r%2")
                                    .arg(login.database, QString::fromLocal8Bit(error.what()))};
    }
    // The default Result: Failure::None and an empty message.
    return {};
}

} // namespace ConnectionCheck
