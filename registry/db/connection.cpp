#include "registry/db/connection.h"

#include <exception>

#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/status.h"
#include "registry/db/transaction.h"

#include <QFile>

namespace {

// The attachment parameters: "user_name=X" and "password=Y" only.
QByteArray buildDpb(const QStringList& params)
{
    fbdb::ParameterBlock dpb;
    for (const QString& line : params) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (key == QLatin1String("user_name"))
            dpb.userName(value);
        else if (key == QLatin1String("password"))
            dpb.password(value);
        else if (!key.isEmpty())
            fbdb::raiseError(QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(key));
    }
    return dpb.bytes();
}

} // namespace

Connection::Connection(QObject* parent) : QObject(parent), handle_(std::make_unique<fbdb::DatabaseHandle>()) {}

Connection::~Connection()
{
    // Nothing may escape a destructor; the handle detaches on its own.
    endTransactions();
}

std::exception_ptr Connection::endTransactions() noexcept
{
    // What cannot be committed is rolled back; the first failure is kept.
    std::exception_ptr firstFailure;
    for (Transaction* transaction : std::as_const(transactions_)) {
        if (!transaction->active())
            continue;
        try {
            transaction->commit();
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
            try {
                transaction->rollback();
            } catch (...) {
            }
        }
    }
    for (Transaction* transaction : std::as_const(transactions_))
        transaction->connectionClosing();
    return firstFailure;
}

void Connection::setDatabaseName(const QString& name)
{
    databaseName_ = name;
}

QString Connection::databaseName() const
{
    return databaseName_;
}

QStringList& Connection::params()
{
    return params_;
}

const QStringList& Connection::params() const
{
    return params_;
}

void Connection::open()
{
    if (connected())
        return;
    if (databaseName_.trimmed().isEmpty())
        fbdb::raiseError(QStringLiteral("%1: nome do banco de dados não informado").arg(objectName()));
    handle_->attach(QFile::encodeName(databaseName_), buildDpb(params_));
    fileIdentity_ = DatabaseFileIdentity::ofAttachedFile(databaseName_);
}

void Connection::close()
{
    if (!connected())
        return;
    // The commits of closing are not checked: a replaced file must not keep
    // the window from closing.
    fileIdentity_.reset();
    // A lost server fails every step: the first failure is raised, but the
    // connection is closed all the same, so a second close does not meet the
    // same dead handles again and the window can still be closed.
    std::exception_ptr firstFailure = endTransactions();
    try {
        handle_->detach();
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

bool Connection::connected() const
{
    return handle_->attached();
}

void Connection::checkDatabaseFile() const
{
    if (fileIdentity_)
        fileIdentity_->check();
}

fbdb::DatabaseHandle& Connection::handle()
{
    if (!connected())
        fbdb::raiseError(QStringLiteral("%1: banco de dados não conectado").arg(objectName()));
    return *handle_;
}

void Connection::registerTransaction(Transaction* transaction)
{
    if (!transactions_.contains(transaction))
        transactions_.append(transaction);
}

void Connection::unregisterTransaction(Transaction* transaction)
{
    transactions_.removeAll(transaction);
}
