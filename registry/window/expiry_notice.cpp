#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/window/expiry_notice_text.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_statements.h"

namespace {

// The vehicles whose document falls due in `month`, read through the general
// query. Its transaction stays open until both lists are read.
QList<ExpiryNoticeRow> vehiclesDueIn(Transaction& transaction, Query& query, const QString& month)
{
    VehicleStatements::begin(transaction, query, VehicleStatements::expiryNotice());
    query.setParamText(0, month);
    query.open();
    // The whole result is fetched before it is read.
    query.last();

    // Read cell by cell from the fetched rows, as the grid reads them: a
    // sixth of a large fleet is tens of thousands of vehicles.
    const auto column = [&query](const char* name) {
        const QList<FieldDef> defs = query.fieldDefs();
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        query.fieldByName(QLatin1String(name)); // raises the missing field's error
        return -1;
    };
    const int plate = column("PLACA");
    const int description = column("DESCRICAO");
    const int driver = column("MOTORISTA_RESPONSAVEL");
    QList<ExpiryNoticeRow> rows;
    rows.reserve(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row)
        rows.append({query.textAt(row, plate), query.textAt(row, description), query.textAt(row, driver)});
    // Left past its last row, as a walk to the end leaves it.
    query.next();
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
    const QList<ExpiryNoticeRow> nextMonth = vehiclesDueIn(*Tr_Geral, *Qry_Geral, MonthName(month < 12 ? month + 1 : 1));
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
