#include "registry/fleet/csv_formula_escape.h"

namespace {

constexpr QChar kApostrophe = u'\'';

bool needsEscape(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case kApostrophe.unicode(): return true;
    default: return false;
    }
}

} // namespace

QString escapeFormula(const QString& text)
{
    return needsEscape(text) ? kApostrophe + text : text;
}

QString unescapeFormula(const QString& field)
{
    return field.startsWith(kApostrophe) ? field.mid(1) : field;
}
