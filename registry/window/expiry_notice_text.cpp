/*
 * Builds the notice in one growing string; which header a section gets depends on the order of the
 * add() calls, since the rows passed in are not asked for their month.
 */
#include "registry/window/expiry_notice_text.h"

namespace {

const QChar CR = QLatin1Char('\r');
const QLatin1String kSeparator(" - ");

} // namespace

void ExpiryNoticeText::add(const DueVehicles& vehicles)
{
    // Tests the count before the increment, so the first call gets the next-month header and a
    // later one the this-month header.
    if (sections_++ == 0) {
        text_ += QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS");
    } else {
        text_ += CR;
        text_ += CR;
        text_ += QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER ESSE MÊS");
    }
    text_ += CR;
    // Each cell straight into the text, which grows in place.
    for (int row = 0; row < vehicles.size(); ++row) {
        text_ += CR;
        vehicles.appendCell(row, DueCell::Plate, text_);
        text_ += kSeparator;
        vehicles.appendCell(row, DueCell::Description, text_);
        text_ += kSeparator;
        vehicles.appendCell(row, DueCell::Driver, text_);
    }
    vehicles_ += vehicles.size();
}
