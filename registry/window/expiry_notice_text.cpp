#include "registry/window/expiry_notice_text.h"

namespace {

const QChar CR = QLatin1Char('\r');

void appendSection(QString& text, const QString& header, const QList<ExpiryNoticeRow>& rows)
{
    text += header;
    text += CR;
    for (const ExpiryNoticeRow& row : rows)
        text += CR + ExpiryNoticeLine(row);
}

} // namespace

QString ExpiryNoticeLine(const ExpiryNoticeRow& row)
{
    return row.plate + QStringLiteral(" - ") + row.description + QStringLiteral(" - ") + row.driver;
}

QString ExpiryNoticeText(const QList<ExpiryNoticeRow>& nextMonth, const QList<ExpiryNoticeRow>& thisMonth)
{
    QString text;
    appendSection(text, QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS"), nextMonth);
    text += CR;
    text += CR;
    appendSection(text, QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER ESSE MÊS"), thisMonth);
    return text;
}
