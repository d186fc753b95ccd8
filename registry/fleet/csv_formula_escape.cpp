/*
 * Decides by the first character alone whether a text needs an apostrophe.
 */
#include "registry/fleet/csv_formula_escape.h"

namespace {

constexpr QChar kApostrophe = u'\'';

} // namespace

bool needsFormulaEscape(const QString& text)
{
    // front() needs at least one character.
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

QString escapeFormula(const QString& text)
{
    return needsFormulaEscape(text) ? kApostrophe + text : text;
}

QString unescapeFormula(const QString& field)
{
    // Removes one apostrophe at most, so a doubled one leaves the text's own.
    return field.startsWith(kApostrophe) ? field.mid(1) : field;
}
