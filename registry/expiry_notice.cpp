#include "registry/form_principal.h"

#include "platform/message_box.h"
#include "registry/db/query.h"
#include "registry/expiry_notice_text.h"
#include "registry/vehicle_statements.h"

#include <array>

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

    if (nextMonth.isEmpty() && thisMonth.isEmpty())
        return;
    MessageBox::information(this, ExpiryNoticeText(nextMonth, thisMonth));
}

QString TFormPrincipal::MonthName(int number) const
{
    static const std::array<const char16_t*, 12> names = {
        u"JANEIRO", u"FEVEREIRO", u"MARÇO", u"ABRIL", u"MAIO", u"JUNHO",
        u"JULHO", u"AGOSTO", u"SETEMBRO", u"OUTUBRO", u"NOVEMBRO", u"DEZEMBRO",
    };
    // No caller passes another number; an empty name matches no stored month.
    if (number < 1 || number > 12)
        return QString();
    return QString::fromUtf16(names[number - 1]);
}
