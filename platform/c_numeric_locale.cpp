#include "platform/c_numeric_locale.h"

#include <new>

CNumericLocale::CNumericLocale()
{
    // The thread's current locale, with its numbers taken from "C".
    const locale_t current = duplocale(uselocale(nullptr));
    if (current == nullptr)
        throw std::bad_alloc();
    own_ = newlocale(LC_NUMERIC_MASK, "C", current);
    if (own_ == nullptr) {
        freelocale(current);
        throw std::bad_alloc();
    }
    previous_ = uselocale(own_);
}

CNumericLocale::~CNumericLocale()
{
    uselocale(previous_);
    freelocale(own_);
}
