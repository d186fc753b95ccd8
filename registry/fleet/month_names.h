#pragma once

#include <QString>

#include <array>

// The upper-case Portuguese month names that the due month column holds,
// "JANEIRO" for 1 to "DEZEMBRO" for 12, in UTF-8.
inline constexpr std::array<const char*, 12> kMonthNames{
    "JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
    "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// The name of month 1 to 12; empty for any other number, which matches no
// stored month.
QString monthName(int number);
