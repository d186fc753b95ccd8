#pragma once

#include "registry/fleet/vehicle_rules.h"

#include <QList>
#include <QString>

// The notice: the next-month header and its vehicles, then the this-month
// header and its vehicles, each "PLACA - DESCRICAO - MOTORISTA". Lines are
// separated by a single CR, with an empty line under each header and between
// the sections.
QString ExpiryNoticeText(const QList<ExpiryNoticeRow>& nextMonth, const QList<ExpiryNoticeRow>& thisMonth);
