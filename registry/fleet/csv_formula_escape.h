#pragma once

#include <QString>

// A spreadsheet that opens a CSV file runs a cell that begins with "=", "+",
// "-", "@", a tab or a CR as a formula, so a text cell could carry one
// (=HYPERLINK(...), =cmd|...). Such a text is written after an apostrophe,
// which spreadsheet users know as "this is text". A text that already begins
// with an apostrophe gets one more, so that reading one off always gives the
// text back. Numbers are not texts and never pass through here.

// Whether the text goes after an apostrophe.
bool needsFormulaEscape(const QString& text);
// The text as a CSV field holds it.
QString escapeFormula(const QString& text);
// The text of a CSV field written by escapeFormula().
QString unescapeFormula(const QString& field);
