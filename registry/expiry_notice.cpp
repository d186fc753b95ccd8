#include "registry/form_principal.h"

#include "platform/message_box.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/expiry_notice_text.h"
#include "registry/fleet/month_names.h"
#include "registry/vehicle_statements.h"

namespace {

// The vehicles whose document falls due in `month`, read through the general
// query. Its transaction stays open until both lists are read.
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
    while (!query.eof()) {
        rows.append({query.fieldByName(QStringLiteral("PLACA")).asString(),
                     query.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                     query.fieldByName(QStringLiteral("MOTORISTA_RESPONSAVEL")).asString()});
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
    // Both lists are read: ended now, the snapshot holds back no garbage
    // collection for as long as the window stays open.
    Tr_Geral->commit();

    if (nextMonth.isEmpty() && thisMonth.isEmpty())
        return;
    MessageBox::information(this, ExpiryNoticeText(nextMonth, thisMonth));
}

QString TFormPrincipal::MonthName(int number) const
{
    return monthName(number);
}
