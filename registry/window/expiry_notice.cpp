#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "registry/window/expiry_notice_text.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_rules.h"

void TFormPrincipal::ShowExpiryNotice()
{
    ShowExpiryNotice(QDate::currentDate());
}

void TFormPrincipal::ShowExpiryNotice(const QDate& today)
{
    const int month = today.month();
    const VehicleRules::ExpiryLists lists = VehicleRules::expiryLists(*Tr_Geral, *Qry_Geral, MonthName(month < 12 ? month + 1 : 1), MonthName(month));
    if (lists.nextMonth.isEmpty() && lists.thisMonth.isEmpty())
        return;
    MessageBox::information(this, ExpiryNoticeText(lists.nextMonth, lists.thisMonth));
}

QString TFormPrincipal::MonthName(int number) const
{
    return monthName(number);
}
