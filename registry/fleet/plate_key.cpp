/*
 * Reduces a plate to a comparison key, converts a complete key between its two forms and lists the
 * texts that could be stored for one key. otherForm and spellings expect a key as PlateKey::of
 * returns it, in upper case without marks. spellings takes each case variant from caseSpellings
 * and then tries a mark in its possible places.
 */
#include "registry/fleet/plate_key.h"

#include <utility>

namespace {

constexpr int kPlateKeyLength = 7;
constexpr int kFormPlace = 4;

bool hasCase(QChar c)
{
    return c.toUpper() != c.toLower();
}

// The key with each of its letters in either case.
QStringList caseSpellings(const QString& key)
{
    // One empty text to extend; an empty list would stay empty. "AB1" grows to A, a, then AB, Ab,
    // aB, ab, then the same four with the 1.
    QStringList spellings{QString()};
    for (const QChar c : key) {
        QStringList longer;
        for (const QString& start : std::as_const(spellings)) {
            longer << start + c.toUpper();
            if (hasCase(c))
                longer << start + c.toLower();
        }
        spellings = longer;
    }
    return spellings;
}

} // namespace

namespace PlateKey {

QString of(const QString& plate)
{
    QString key;
    key.reserve(plate.size());
    for (const QChar c : plate)
        if (c != u'-' && c != u' ')
            key += c.toUpper();
    return key;
}

bool isMercosul(const QString& key)
{
    return key.size() == kPlateKeyLength && key.at(kFormPlace) >= u'A' && key.at(kFormPlace) <= u'J';
}

QString otherForm(const QString& key)
{
    if (key.size() != kPlateKeyLength)
        return {};
    for (int i = 0; i < kPlateKeyLength; ++i) {
        const QChar c = key.at(i);
        const bool letter = c >= u'A' && c <= u'Z';
        const bool digit = c >= u'0' && c <= u'9';
        // Places 0 to 2 must hold letters and 3, 5 and 6 digits. Place 4 is judged below, where K
        // to Z is refused.
        if (i < 3 ? !letter : i != kFormPlace && !digit)
            return {};
    }
    QString other = key;
    const char16_t place = key.at(kFormPlace).unicode();
    if (place >= u'0' && place <= u'9')
        other[kFormPlace] = QChar(char16_t(u'A' + (place - u'0')));
    else if (place >= u'A' && place <= u'J')
        other[kFormPlace] = QChar(char16_t(u'0' + (place - u'A')));
    else
        return {};
    return other;
}

QStringList spellings(const QString& key, int maxLength, int maxLetters)
{
    if (key.isEmpty() || key.size() > maxLength)
        return {};
    int letters = 0;
    for (const QChar c : key)
        letters += hasCase(c) ? 1 : 0;
    if (letters > maxLetters)
        return {};

    QStringList spellings;
    for (const QString& cased : caseSpellings(key)) {
        spellings << cased;
        if (cased.size() == maxLength)
            continue;
        // With room for a mark, "ABE1234" gives 8 case variants of 16 texts each (bare, 8 hyphens,
        // 7 blanks), 128 in all.
        for (int at = 0; at <= cased.size(); ++at) {
            spellings << QString(cased).insert(at, u'-');
            if (at < cased.size())
                spellings << QString(cased).insert(at, u' ');
        }
    }
    return spellings;
}

} // namespace PlateKey
