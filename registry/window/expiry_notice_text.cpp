#include "registry/window/expiry_notice_text.h"

namespace {

const QChar CR = QLatin1Char('\r');

const QLatin1String kSeparator(" - ");

qsizetype sectionLength(const QString& header, const QList<ExpiryNoticeRow>& rows)
{
    qsizetype length = header.size() + 1;
    for (const ExpiryNoticeRow& row : rows)
        length += 1 + row.plate.size() + row.description.size() + row.driver.size() + 2 * kSeparator.size();
    return length;
}

// Piece by piece into room reserved once: a sixth of a large fleet is tens
// of thousands of lines, and the notice waits for them.
void appendSection(QString& text, const QString& header, const QList<ExpiryNoticeRow>& rows)
{
    text += header;
    text += CR;
    for (const ExpiryNoticeRow& row : rows) {
        text += CR;
        text += row.plate;
        text += kSeparator;
        text += row.description;
        text += kSeparator;
        text += row.driver;
    }
}

} // namespace

QString ExpiryNoticeLine(const ExpiryNoticeRow& row)
{
    return row.plate + QStringLiteral(" - ") + row.description + QStringLiteral(" - ") + row.driver;
}

QString ExpiryNoticeText(const QList<ExpiryNoticeRow>& nextMonth, const QList<ExpiryNoticeRow>& thisMonth)
{
    const QString nextHeader = QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS");
    const QString thisHeader = QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER ESSE MÊS");
    QString text;
    text.reserve(sectionLength(nextHeader, nextMonth) + 2 + sectionLength(thisHeader, thisMonth));
    appendSection(text, nextHeader, nextMonth);
    text += CR;
    text += CR;
    appendSection(text, thisHeader, thisMonth);
    return text;
}
