#pragma once

#include <QList>
#include <QString>

// One vehicle of the notice; a NULL column arrives as empty text.
struct ExpiryNoticeRow {
    QString plate;
    QString description;
    QString driver;
};

// "PLACA - DESCRICAO - MOTORISTA".
QString ExpiryNoticeLine(const ExpiryNoticeRow& row);

// The notice: the next-month header and its vehicles, then the this-month
// header and its vehicles. Lines are separated by a single CR, with an empty
// line under each header and between the sections.
QString ExpiryNoticeText(const QList<ExpiryNoticeRow>& nextMonth, const QList<ExpiryNoticeRow>& thisMonth);
