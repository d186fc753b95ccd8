#include "registry/window/stored_photo_version.h"

#include "registry/db/connection.h"
#include "registry/db/field.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/db/value.h"
#include "registry/fleet/stored_photo_name.h"
#include "registry/fleet/vehicle.h"

namespace {

bool sameBlob(const ISC_QUAD& a, const ISC_QUAD& b)
{
    return a.gds_quad_high == b.gds_quad_high && a.gds_quad_low == b.gds_quad_low;
}

} // namespace

struct StoredPhotoVersion::State {
    explicit State(Connection& c)
        : connection(c),
          transaction(&c),
          query(&c, &transaction) { }

    Connection& connection;
    Transaction transaction;
    Query query;
    bool found = false;
    qint64 recordVersion = 0;
    ISC_QUAD blob{};
    QString plate;
    quint64 scope = 0;
};

StoredPhotoVersion::StoredPhotoVersion(Connection& connection, const QString& plate)
    : d_(std::make_unique<State>(connection))
{
    d_->plate = plate;
    // Read-only and a snapshot: the row version read stays, with its blob,
    // until the photo is read.
    d_->transaction.setParameters(Transaction::readOnlySnapshot());
    d_->transaction.start();
    d_->query.addSql(QStringLiteral("SELECT RDB$RECORD_VERSION, FOTO FROM VEICULOS WHERE PLACA =:xPLACA"));
    d_->query.setParamText(0, plate);
    d_->query.open();
    // A lost attachment is made again inside open(), which then runs whole
    // on the new one.
    d_->scope = connection.attachmentNumber();
    if (d_->query.eof())
        return;
    const fbdb::Value photo = d_->query.field(1).storedValue();
    if (photo.type != fbdb::Value::Type::Blob)
        return;
    d_->found = true;
    d_->recordVersion = d_->query.field(0).storedValue().integer;
    d_->blob = photo.blob;
}

StoredPhotoVersion::~StoredPhotoVersion()
{
    try {
        if (d_->transaction.active())
            d_->transaction.rollback();
    } catch (...) {
    }
}

bool StoredPhotoVersion::isBlobOf(const Field& photo) const
{
    if (!d_->found)
        return false;
    const fbdb::Value value = photo.storedValue();
    return value.type == fbdb::Value::Type::Blob && sameBlob(value.blob, d_->blob);
}

QByteArray StoredPhotoVersion::name() const
{
    if (!d_->found)
        return QByteArray();
    return storedPhotoName(d_->plate, d_->recordVersion, fbdb::Value::fromBlob(d_->blob));
}

quint64 StoredPhotoVersion::scope() const
{
    return d_->scope;
}

std::optional<QString> StoredPhotoVersion::text() const
{
    if (!d_->found)
        return std::nullopt;
    const QString text = blobText(d_->query, QStringLiteral("FOTO"));
    if (d_->connection.attachmentNumber() != d_->scope)
        return std::nullopt;
    return text;
}
