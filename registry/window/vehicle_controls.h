#pragma once

#include "registry/fleet/vehicle.h"

#include <QList>
#include <QVariant>

class QWidget;

// The form's control of each column, found by the name the column table
// gives it, and the moves of values between the controls and a Vehicle.
namespace VehicleControls {

// The columns in the order the load sets their controls and "Novo" empties
// them; the photo and the description have none of their own.
const QList<VehicleColumn>& loadOrder();

// The control named for the column among the form's children; null for none.
QWidget* controlOf(const QWidget& form, VehicleColumn column);

// What the control shows, as a change is told by: a list's index, a date, an
// amount in ten-thousandths, a text.
QVariant shownValue(const QWidget* control);

// Shows the stored value. A list selects the first item equal to it, letter
// case ignored; a value that no item matches is shown greyed in the empty
// list, with the same text as its tooltip. Raises when the control cannot
// hold the value.
void show(QWidget* control, VehicleColumn column, const Vehicle& vehicle);

// Empties the control as "Novo" does: no selection, no text, today, 0.
void clear(QWidget* control);

// The control's value as the save writes it for a column of that type. A
// whole number that the text does not give raises "'%s' is not a valid
// integer value".
QVariant enteredValue(const QWidget* control, ColumnType type);

} // namespace VehicleControls
