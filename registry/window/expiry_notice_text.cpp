#include "registry/window/expiry_notice_text.h"

#include <algorithm>

namespace {

const QChar CR = QLatin1Char('\r');
const QLatin1String kSeparator(" - ");

// The notice's pieces in order, to a sink that counts them or copies them.
template <class Sink>
void writeSection(Sink& out, const QString& header, const QList<ExpiryNoticeRow>& rows)
{
    out.put(header);
    out.put(CR);
    for (const ExpiryNoticeRow& row : rows) {
        out.put(CR);
        out.put(row.plate);
        out.put(kSeparator);
        out.put(row.description);
        out.put(kSeparator);
        out.put(row.driver);
    }
}

template <class Sink>
void writeNotice(Sink& out, const QList<ExpiryNoticeRow>& nextMonth, const QList<ExpiryNoticeRow>& thisMonth)
{
    writeSection(out, QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS"), nextMonth);
    out.put(CR);
    out.put(CR);
    writeSection(out, QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER ESSE MÊS"), thisMonth);
}

struct Length {
    qsizetype chars = 0;
    void put(const QString& piece) { chars += piece.size(); }
    void put(QLatin1String piece) { chars += piece.size(); }
    void put(QChar) { ++chars; }
};

// Copied piece by piece into a text sized once: a sixth of a large fleet is
// a hundred thousand lines, and the notice waits for them.
class Fill {
public:
    explicit Fill(QString& text)
        : out_(text.data()) { }
    void put(const QString& piece) { out_ = std::copy(piece.cbegin(), piece.cend(), out_); }
    void put(QLatin1String piece)
    {
        for (const char c : piece)
            *out_++ = QLatin1Char(c);
    }
    void put(QChar c) { *out_++ = c; }

private:
    QChar* out_;
};

} // namespace

QString ExpiryNoticeText(const QList<ExpiryNoticeRow>& nextMonth, const QList<ExpiryNoticeRow>& thisMonth)
{
    Length length;
    writeNotice(length, nextMonth, thisMonth);
    QString text(length.chars, Qt::Uninitialized);
    Fill fill(text);
    writeNotice(fill, nextMonth, thisMonth);
    return text;
}
