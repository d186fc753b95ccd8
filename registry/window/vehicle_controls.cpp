/*
 * Moves values between a Vehicle and the form's widgets, choosing the way by the widget's class
 * rather than by the column. The form walks loadOrder() to fill or empty its controls, then keeps
 * what shownValue() gives for each and later compares it to find edits. enteredValue() reads the
 * same widgets in the form a save writes, so the two can differ for one control. A null or unknown
 * widget matches no branch: reading it gives an invalid value, and setting it does nothing.
 */
#include "registry/window/vehicle_controls.h"

#include "platform/str_to_int.h"
#include "registry/controls/date_picker.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/date_time.h"
#include "shell/currency/edit_currency_xp.h"
#include "shell/currency/money.h"

#include <QDate>
#include <QLineEdit>
#include <QWidget>

namespace VehicleControls {

const QList<VehicleColumn>& loadOrder()
{
    using C = VehicleColumn;
    // Built on the first call and shared by later ones, so the returned reference stays valid. A
    // column left out here is neither filled, emptied nor compared for edits by the form's loops.
    static const QList<VehicleColumn> order{C::Driver, C::Plate, C::PlateState, C::Renavam, C::Owner,
                                            C::Chassis, C::MakeModel, C::YearMade, C::YearModel, C::Fuel,
                                            C::Tank, C::Colour, C::DueMonth, C::PurchaseDate, C::PurchaseValue,
                                            C::MarketValue, C::Notes};
    return order;
}

QWidget* controlOf(const QWidget& form, VehicleColumn column)
{
    // An empty control name in the column table means that the column has no control, so no search
    // is made. Otherwise the search covers nested children too, such as those on tab pages.
    const char* name = columnDefinition(column).control;
    if (!*name)
        return nullptr;
    return form.findChild<QWidget*>(QLatin1String(name));
}

QVariant shownValue(const QWidget* control)
{
    // The position tells a change here, while enteredValue() takes the text.
    if (const auto* list = qobject_cast<const DropDownList*>(control))
        return list->currentIndex();
    if (const auto* date = qobject_cast<const DatePicker*>(control))
        return date->date();
    // Whole ten-thousandths compare exactly: 12.50 gives 125000.
    if (const auto* money = qobject_cast<const TEditCurrencyXP*>(control))
        return money->value();
    if (const auto* memo = qobject_cast<const NotesMemo*>(control))
        return memo->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return QVariant();
}

void show(QWidget* control, VehicleColumn column, const Vehicle& vehicle)
{
    // An invalid variant stands for NULL. Dates and amounts then get 0, so a NULL date is set
    // differently from clear(), which sets today.
    const QVariant& stored = vehicle.stored(column);
    if (auto* list = qobject_cast<DropDownList*>(control)) {
        list->showStored(vehicle.storedText(column));
    } else if (auto* date = qobject_cast<DatePicker*>(control)) {
        date->setDate(stored.isValid() ? stored.toDouble() : 0.0);
    } else if (auto* money = qobject_cast<TEditCurrencyXP*>(control)) {
        money->setValue(Money::fromAmount(stored.isValid() ? stored.toDouble() : 0.0));
    } else if (auto* memo = qobject_cast<NotesMemo*>(control)) {
        // PlateEdit is tested before the general QLineEdit branch, so that a stored plate goes
        // through setStoredText().
        memo->setText(vehicle.storedText(column));
    } else if (auto* plate = qobject_cast<PlateEdit*>(control)) {
        // A stored empty plate is a row of its own, unlike an empty list's NULL.
        if (stored.isValid())
            plate->setStoredText(stored.toString());
        else
            plate->setText(QString());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(vehicle.storedText(column));
    }
}

// Also used when a stored value is unreadable or show() raises, so a date that failed to load
// shows today. The form remembers the shown values after clearing, so today's date does not count
// as an edit.
void clear(QWidget* control)
{
    if (auto* list = qobject_cast<DropDownList*>(control)) {
        list->selectNothing();
    } else if (auto* date = qobject_cast<DatePicker*>(control)) {
        date->setDate(DateTime::fromQDate(QDate::currentDate()));
    } else if (auto* money = qobject_cast<TEditCurrencyXP*>(control)) {
        money->setValue(0);
    } else if (auto* memo = qobject_cast<NotesMemo*>(control)) {
        memo->setText(QString());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->clear();
    }
}

QVariant enteredValue(const QWidget* control, ColumnType type)
{
    if (const auto* list = qobject_cast<const DropDownList*>(control))
        return list->text();
    if (const auto* date = qobject_cast<const DatePicker*>(control))
        return date->dateTime();
    // Turns the ten-thousandths back into the amount that show() started from: 125000 becomes
    // 12.5.
    if (const auto* money = qobject_cast<const TEditCurrencyXP*>(control))
        return Money::toAmount(money->value());
    if (const auto* memo = qobject_cast<const NotesMemo*>(control))
        return memo->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        // The column's type decides, as the same kind of edit serves texts and numbers: "2015" is
        // returned as the number 2015 for an Integer column and as text for others.
        if (type == ColumnType::Integer)
            return StrToInt(edit->text());
        return edit->text();
    }
    return QVariant();
}

} // namespace VehicleControls
