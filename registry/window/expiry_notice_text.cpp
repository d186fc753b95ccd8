#include "registry/window/expiry_notice_text.h"

#include <algorithm>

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

// Copied piece by piece into a text sized once: a sixth of a large fleet is
// a hundred thousand lines, and the notice waits for them.
class TextFill {
public:
    explicit TextFill(QString& text)
        : out_(text.data()) { }
    void put(const QString& piece)
    {
        std::copy(piece.cbegin(), piece.cend(), out_);
        out_ += piece.size();
    }
    void put(QLatin1String piece)
    {
        for (const char c : piece)
            *out_++ = QLatin1Char(c);
    }
    void put(QChar c) { *out_++ = c; }

private:
    QChar* out_;
};

void appendSection(TextFill& text, const QString& header, const QList<ExpiryNoticeRow>& rows)
{
    text.put(header);
    text.put(CR);
    for (const ExpiryNoticeRow& row : rows) {
        text.put(CR);
        text.put(row.plate);
        text.put(kSeparator);
        text.put(row.description);
        text.put(kSeparator);
        text.put(row.driver);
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
    QString text(sectionLength(nextHeader, nextMonth) + 2 + sectionLength(thisHeader, thisMonth), Qt::Uninitialized);
    TextFill fill(text);
    appendSection(fill, nextHeader, nextMonth);
    fill.put(CR);
    fill.put(CR);
    appendSection(fill, thisHeader, thisMonth);
    return text;
}
