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
    // A text of the whole notice; or, with `sectionsBefore`, of its sections
    // from that one on, written apart to be appended to the earlier ones.
    explicit ExpiryNoticeText(int sectionsBefore = 0)
        : sections_(sectionsBefore) { }

    // The next month's vehicles first, then this month's.
    void add(const DueVehicles& vehicles);
    // The sections that `later` was written from, in their turn.
    void append(const ExpiryNoticeText& later);

    // The vehicles listed so far.
    int vehicles() const { return vehicles_; }
    QString take() { return std::move(text_); }

private:
    QString text_;
    int sections_ = 0;
    int vehicles_ = 0;
};
