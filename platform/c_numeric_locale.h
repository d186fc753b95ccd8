#pragma once

#include <clocale>
#include <locale.h>

// While it lives, the C library of the calling thread writes and reads
// numbers as the C locale does ("41250.5"), whatever locale the process was
// given; the thread's other categories (messages, for one) stay as they were.
// For files that programs read: printf and strtod, and the libraries that use
// them, follow LC_NUMERIC, which Qt takes from the environment. Only this
// thread changes, so Qt's own locale and the other threads are left alone.
// Raises std::bad_alloc when the C library has no room for the locale.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t own_ = nullptr;
    locale_t previous_ = nullptr;
};
