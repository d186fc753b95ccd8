#include "registry/form_principal.h"

#include "platform/message_box.h"
#include "registry/db/query.h"
#include "registry/expiry_notice_text.h"
#include "registry/fleet/month_names.h"
#include "registry/vehicle_statements.h"

namespace {

// The vehicles whose document falls due in `month`, read through the general
// query. Its transaction stays open; the next user of the query restarts it.
QList<ExpiryNoticeRow> vehiclesDueIn(Transaction& transaction, Query& query, const QString& month)
{
    VehicleStatements::begin(transaction, query, VehicleStatements::expiryNotice());
    query.setParamText(0, month);
    query.open();
    // The whole result is fetched before it is walked.
    query.last();
    query.first();

    QList<ExpiryNoticeRow> rows;
    rows.reserve(query.recordCount());
    // Fields follow the current row: looked up once, not once a vehicle.
    const Field plate = query.fieldByName(QStringLiteral("PLACA"));
    const Field description = query.fieldByName(QStringLiteral("DESCRICAO"));
    const Field driver = query.fieldByName(QStringLiteral("MOTORISTA_RESPONSAVEL"));
    while (!query.eof()) {
        rows.append({plate.asString(), description.asString(), driver.asString()});
        query.next();
    }
    return rows;
}

} // namespace

void TFormPrincipal::ShowExpiryNotice()
{
    ShowExpiryNotice(QDate::currentDate());
}

void TFormPrincipal::ShowExpiryNotice(const QDate& today)
{
    const int month = today.month();
    const QList<ExpiryNoticeRow> nextMonth =
        vehiclesDueIn(*Tr_Geral, *Qry_Geral, MonthName(month < 12 ? month + 1 : 1));
    const QList<ExpiryNoticeRow> thisMonth = vehiclesDueIn(*Tr_Geral, *Qry_Geral, MonthName(month));

    if (nextMonth.isEmpty() && thisMonth.isEmpty())
        return;
    MessageBox::information(this, ExpiryNoticeText(nextMonth, thisMonth));
}

QString TFormPrincipal::MonthName(int number) const
{
    return monthName(number);
}
