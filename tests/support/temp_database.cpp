/*
 * Creates a throwaway Firebird database file in a temporary folder and gives tests short ways to
 * write and read it. Inserts with parameters and scalar reads go through a Session, while raw
 * statements use the client handles directly. Each call attaches anew, so a test may open the same
 * file elsewhere between calls. A QVariant carries a value in both directions, and an invalid one
 * means NULL.
 */
#include "support/temp_database.h"

#include "support/db_session.h"

#include "registry/db/connection.h"
#include "registry/fleet/fleet_database.h"
#include "registry/db/date_time.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/status.h"
#include "platform/win1252.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace {

// An attachment with one transaction, committed when the work is done.
struct Session : DbSession {
    explicit Session(const TempDatabase& database)
        : DbSession(database.path(), database.user()) { }
};

void bind(Query& query, int index, const QVariant& value)
{
    // The variant's type picks the setter: 1234.5678 goes in as a float and a string as text. A
    // null string reaches the default branch and is left unset, like an invalid variant.
    switch (value.typeId()) {
    case QMetaType::UnknownType: break; // left unset: NULL
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool: query.setParamInteger(index, value.toInt()); break;
    case QMetaType::Double:
    case QMetaType::Float: query.setParamFloat(index, value.toDouble()); break;
    case QMetaType::QDate: query.setParamDateTime(index, DateTime::fromQDate(value.toDate())); break;
    case QMetaType::QDateTime: query.setParamDateTime(index, DateTime::fromQDateTime(value.toDateTime())); break;
    default:
        if (value.isNull())
            break;
        query.setParamText(index, value.toString());
    }
}

QVariant toVariant(const Field& field)
{
    if (field.isNull())
        return QVariant();
    switch (field.kind()) {
    // An integer goes through its text into a 64-bit value, so a test compares it as a long long.
    case FieldKind::Integer: return QVariant(field.asString().toLongLong());
    case FieldKind::Float: return QVariant(field.asFloat());
    case FieldKind::Date: return QVariant(DateTime::toQDateTime(field.asDateTime()));
    default: return QVariant(field.asString());
    }
}

} // namespace

TempDatabase::TempDatabase()
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder for the test database");
    createFleetDatabase(path(), user(), QString());
    // Without forced writes the engine leaves flushing to the operating system, which is quicker
    // and enough for a file that is thrown away.
    fbdb::turnOffForcedWrites(path(), user());
}

TempDatabase::~TempDatabase() = default; // the folder goes, and the file with it

QString TempDatabase::path() const
{
    return dir_.filePath(QStringLiteral("test.fdb"));
}

void TempDatabase::execute(const QString& sql)
{
    // Sent as it stands, so an EXECUTE BLOCK keeps its ':variables'.
    fbdb::DatabaseHandle database;
    database.attach(QFile::encodeName(path()), fbdb::ParameterBlock().userName(user()).bytes());
    fbdb::TransactionHandle transaction;
    transaction.start(database);
    // The statement goes out in Windows-1252, one byte for a letter such as É.
    const QByteArray text = Win1252::encode(sql);
    fbdb::Status status;
    // Length 0 tells the client to read up to the terminating zero, which QByteArray supplies. The
    // 3 is the SQL dialect.
    isc_dsql_execute_immediate(status.get(), database.get(), transaction.get(), 0, text.constData(), 3, nullptr);
    // The result is checked before the commit, while the transaction is still open.
    status.check();
    transaction.commit();
    database.detach();
}

void TempDatabase::insertVehicle(const QMap<QString, QVariant>& columns)
{
    QStringList markers;
    // QMap walks keys and values in the same sorted order, so the column names, the markers and
    // the indexes bound below line up.
    for (const QString& column : columns.keys())
        markers << QLatin1Char(':') + column;
    Session session(*this);
    session.query.addSql(QStringLiteral("INSERT INTO VEICULOS (%1)").arg(columns.keys().join(QStringLiteral(", "))));
    session.query.addSql(QStringLiteral("VALUES (%1)").arg(markers.join(QStringLiteral(", "))));
    int index = 0;
    for (const QVariant& value : columns)
        bind(session.query, index++, value);
    session.query.execSql();
    session.transaction.commit();
}

void TempDatabase::insertNumberedVehicles(int count)
{
    // The digits 0 to 9, crossed four times.
    QStringList digits;
    // RDB$DATABASE holds one row, so each SELECT gives one digit and the union gives ten.
    for (int d = 0; d < 10; ++d)
        digits << QStringLiteral("SELECT %1 AS X FROM RDB$DATABASE").arg(d);
    const QString digit = QStringLiteral("(%1)").arg(digits.join(QStringLiteral(" UNION ALL ")));
    // Four digits make N: 0, 0, 2 and 4 give 24, padded to ZZZ-0024. With a count of 25 the filter
    // keeps 0 to 24. The first arg() replaces each %1, the second the limit.
    execute(QStringLiteral("INSERT INTO VEICULOS (PLACA) "
                           "SELECT 'ZZZ-' || LPAD(N, 4, '0') FROM "
                           "(SELECT A.X * 1000 + B.X * 100 + C.X * 10 + D.X AS N "
                           "FROM %1 A CROSS JOIN %1 B CROSS JOIN %1 C CROSS JOIN %1 D) WHERE N < %2")
                .arg(digit)
                .arg(count));
}

QVariant TempDatabase::scalar(const QString& sql) const
{
    Session session(*this);
    session.query.addSql(sql);
    session.query.open();
    return session.query.eof() ? QVariant() : toVariant(session.query.field(0));
}

TempConnection::TempConnection(const TempDatabase& database)
{
    connection_.setDatabaseName(database.path());
    // The name and the user have to be set before open(), which attaches with them.
    connection_.params() << QStringLiteral("user_name=%1").arg(database.user());
    connection_.open();
}
