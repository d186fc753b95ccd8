#pragma once

#include <QLocale>

// The locale the host runs in: the system's, except that a bare C/POSIX
// system gets Brazilian Portuguese, so money reads 1.234,56 and dates dd/MM/yyyy.
QLocale hostLocale(const QLocale& system);

// Makes hostLocale(QLocale::system()) the default locale.
void applyHostLocale();
