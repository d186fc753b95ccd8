#pragma once

#include <QString>
#include <QStringList>

// How a save tells that a typed plate names a vehicle stored under another
// spelling. The key of a plate is its text in upper case, without hyphens
// and blanks: "abe-1234", "ABE1234" and "ABE-1234" have the key "ABE1234".
namespace PlateKey {

QString of(const QString& plate);

// The key of the same plate in the other standard, the fifth character's
// digit 0-9 becoming the letter A-J or the other way round: "ABG1234" and
// "ABG1C34". Empty when the key is no complete plate of either standard.
QString otherForm(const QString& key);
// True for the Mercosul form: a letter in the fifth place.
bool isMercosul(const QString& key);

// Every text of at most `maxLength` characters with this key and at most one
// hyphen or blank: each letter in either case, the mark in any place. A
// blank at the end is left out, as the server ignores it when it compares.
// Empty when the key has more than `maxLetters` letters, so that a look-up
// by them stays a few index reads; an empty key has none either.
QStringList spellings(const QString& key, int maxLength, int maxLetters = 4);

} // namespace PlateKey
