#include "registry/db/connection.h"

#include <exception>

#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/response_watch.h"
#include "registry/db/status.h"
#include "registry/db/transaction.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Long enough for a server under load, short of the minute and a half after
// which users took a frozen window for a dead one.
constexpr int kDefaultResponseTimeoutMs = 30000;

const char* const kNotRestored = "A conexão com o banco de dados foi perdida e não pôde ser refeita. "
                                 "Tente de novo quando o servidor estiver disponível.";
const char* const kUndone = "A conexão com o banco de dados foi perdida e a operação não foi concluída. "
                            "Tente de novo.";
const char* const kUnknown = "A conexão com o banco de dados foi perdida durante a confirmação: não é possível "
                             "saber se a alteração foi gravada. Confira antes de gravar de novo.";
const char* const kNoAnswer = "O servidor do banco de dados não respondeu em %1 segundos e a operação foi "
                              "cancelada. A conexão será refeita na próxima ação.";

// The attachment parameters: "user_name=X", "password=Y", "role_name=R".
QByteArray buildDpb(const QStringList& params, int timeoutMs)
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
        else if (key == QLatin1String("role_name"))
            dpb.roleName(value);
        else if (!key.isEmpty())
            fbdb::raiseError(QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(key));
    }
    // A server that takes the connection and then never answers would hold
    // the attach as long as a frozen call.
    if (timeoutMs > 0)
        dpb.connectTimeout((timeoutMs + 999) / 1000);
    return dpb.bytes();
}

// A loss the connection has dealt with: our message before the server's, and
// no longer a loss for an outer call to deal with again.
EDatabaseError reported(const EDatabaseError& error, const QString& ours, DatabaseFault fault)
{
    EDatabaseError told = error.reworded(error.message().isEmpty() ? ours : ours + QLatin1Char('\r') + error.message());
    told.setStatus(error.errorCode(), error.sqlCode(), {}, false);
    told.setFault(fault);
    return told;
}

// Attaching again failed: a lost network is a server that cannot be reached.
DatabaseFault attachFault(const EDatabaseError& error)
{
    return error.fault() == DatabaseFault::ConnectionLost ? DatabaseFault::Unreachable : error.fault();
}

} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent),
      handle_(std::make_unique<fbdb::DatabaseHandle>()),
      watch_(std::make_unique<fbdb::ResponseWatch>())
{
    setResponseTimeout(kDefaultResponseTimeoutMs);
}

Connection::~Connection()
{
    // Nothing may escape a destructor; the handle detaches on its own.
    closing_ = true;
    endTransactions();
}

Connection::Watched::Watched(Connection& c)
    : connection(c)
{
    connection.watch_->arm(*connection.handle_);
}

bool Connection::remote() const
{
    // "host:path", "host/port:path" or a URL: a server. A path of the file
    // system is the embedded engine, which a frozen peer cannot stall.
    static const QRegularExpression server(QStringLiteral("^(inet[46]?://|[^/\\\\:]{2,}(/[^:]*)?:)"));
    return server.match(databaseName_).hasMatch();
}

Connection::Watched::~Watched()
{
    connection.watch_->disarm();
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

void Connection::setResponseTimeout(int milliseconds)
{
    responseTimeout_ = milliseconds;
    watch_->setTimeout(remote() ? milliseconds : 0);
}

int Connection::responseTimeout() const
{
    return responseTimeout_;
}

void Connection::setDatabaseName(const QString& name)
{
    databaseName_ = name;
    setResponseTimeout(responseTimeout_);
}

void Connection::open()
{
    if (lost_) {
        restoreIfLost();
        return;
    }
    if (connected())
        return;
    if (databaseName_.trimmed().isEmpty())
        fbdb::raiseError(QStringLiteral("%1: nome do banco de dados não informado").arg(objectName()));
    handle_->attach(QFile::encodeName(databaseName_), buildDpb(params_, responseTimeout()));
    ++attachments_;
    fileIdentity_ = DatabaseFileIdentity::ofAttachedFile(databaseName_);
}

void Connection::close()
{
    if (!connected())
        return;
    closing_ = true;
    // The commits of closing are not checked: a replaced file must not keep
    // the window from closing.
    fileIdentity_.reset();
    // A lost server fails every step: nothing of it is raised, since the
    // server ended the attachment and its transactions already. Any other
    // failure is raised, but the connection is closed all the same, so a
    // second close does not meet the same dead handles again.
    std::exception_ptr firstFailure = endTransactions();
    try {
        if (handle_->attached())
            handle_->detach();
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
    closing_ = false;
    lost_ = false;
    if (!firstFailure)
        return;
    try {
        std::rethrow_exception(firstFailure);
    } catch (const EDatabaseError& error) {
        if (error.connectionLost())
            return;
        throw;
    }
}

bool Connection::connected() const
{
    return handle_->attached() || lost_;
}

void Connection::checkDatabaseFile() const
{
    if (fileIdentity_)
        fileIdentity_->check();
}

fbdb::DatabaseHandle& Connection::handle()
{
    restoreIfLost();
    if (!handle_->attached())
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

void Connection::dropLostAttachment() noexcept
{
    lost_ = true;
    for (Transaction* transaction : std::as_const(transactions_))
        transaction->connectionLost();
    try {
        // Frees what the client library still holds of the attachment; the
        // server cannot be told.
        if (handle_->attached())
            handle_->detach();
    } catch (...) {
    }
}

void Connection::restoreIfLost()
{
    if (lost_ && !restoring_ && !closing_)
        reattach();
}

void Connection::reattach()
{
    restoring_ = true;
    try {
        handle_->attach(QFile::encodeName(databaseName_), buildDpb(params_, responseTimeout()));
        ++attachments_;
        lost_ = false;
        for (Transaction* transaction : std::as_const(transactions_))
            transaction->reopenAfterLoss();
    } catch (const EDatabaseError& error) {
        const bool lostAgain = error.connectionLost() || !handle_->attached();
        if (lostAgain) {
            dropLostAttachment();
            restoring_ = false;
            watch_->takeFired();
            throw reported(error, QString::fromUtf8(kNotRestored), attachFault(error));
        }
        restoring_ = false;
        throw;
    } catch (...) {
        restoring_ = false;
        throw;
    }
    restoring_ = false;
}

void Connection::handleLoss(const EDatabaseError& error, AfterLoss afterLoss)
{
    const bool cutByWatch = watch_->takeFired();
    dropLostAttachment();
    if (afterLoss == AfterLoss::Finished)
        return;
    if (cutByWatch) {
        // The server did not answer: attaching again now would wait as long.
        throw reported(error, QString::fromUtf8(kNoAnswer).arg(responseTimeout() / 1000),
                       DatabaseFault::NotAnswering);
    }
    if (afterLoss == AfterLoss::Repeat) {
        reattach();
        return;
    }
    // The call is not repeated, but the window gets its queries back now
    // when it can; when it cannot, the next action tries again.
    try {
        reattach();
    } catch (const std::exception&) {
    }
    const char* text = afterLoss == AfterLoss::Unknown ? kUnknown : kUndone;
    throw reported(error, QString::fromUtf8(text), DatabaseFault::ConnectionLost);
}
