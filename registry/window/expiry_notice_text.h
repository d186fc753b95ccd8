#pragma once

#include "registry/fleet/due_vehicles.h"

#include <QString>
#include <utility>

// The notice: the next-month header and its vehicles, then the this-month
// header and its vehicles, each "PLACA - DESCRICAO - MOTORISTA". Lines are
// separated by a single CR, with an empty line under each header and between
// the sections. Written section by section, while each month's rows are at
// hand.
class ExpiryNoticeText {
public:
    // The next month's vehicles first, then this month's.
    void add(const DueVehicles& vehicles);

    // The vehicles listed so far.
    int vehicles() const { return vehicles_; }
    QString take() { return std::move(text_); }

private:
    QString text_;
    int sections_ = 0;
    int vehicles_ = 0;
};
