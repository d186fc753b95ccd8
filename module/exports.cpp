// The plug-in's entry points: the only symbols the library exports.
#include "module/module_state.h"
#include "module/shutdown.h"
#include "module/start_up.h"
#include "registry/window/form_principal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <uchar.h>

// extern "C" keeps the names unmangled, so they can be looked up as written; the attribute exports
// them even when the library is built with hidden visibility.
#define FROTA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::int32_t iconNumber = 24;

// Replaces *result with a malloc'ed, NUL-terminated UTF-16 copy of text.
void storeText(char16_t** result, const char16_t* text) noexcept
{
    if (!result)
        return;
    // The old text is freed first, so *result must be null or a malloc'ed pointer on entry. When
    // the new allocation fails, *result ends up null, not dangling.
    std::free(*result);
    std::size_t length = 0;
    while (text[length])
        ++length;
    // The extra unit holds the terminating zero: "Transportes" has 11 units, so 12 units, 24
    // bytes, are copied.
    auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
    *result = copy;
}

} // namespace

FROTA_EXPORT std::int32_t CategoryIcon(void)
{
    return iconNumber;
}

FROTA_EXPORT std::int32_t SelectIcon(void)
{
    return iconNumber;
}

FROTA_EXPORT void Category(char16_t** result)
{
    storeText(result, u"Transportes");
}

FROTA_EXPORT void Description(char16_t** result)
{
    storeText(result, u"Ve\u00EDculos");
}

FROTA_EXPORT std::int32_t NewPosition(void)
{
    try {
        // Null before the first opening and after the window is destroyed; the call then does
        // nothing and still returns 0.
        if (TFormPrincipal* form = ModuleState::window().data()) {
            form->hide();
            form->restoreInParent();
        }
    } catch (...) {
    }
    return 0;
}

FROTA_EXPORT void CallProc(const char* caption, std::uintptr_t parentWindow, std::int32_t moduleId,
                           std::int32_t /*reserved*/, const char* databasePath, const char* userName,
                           const char* password, const char* versionFile)
{
    // StartUp::open is noexcept, but decoding the texts can still throw, and no exception may
    // cross the C boundary into the host.
    try {
        OpeningArguments args;
        args.caption = StartUp::hostText(caption);
        args.parentWindow = static_cast<WId>(parentWindow);
        args.moduleId = moduleId;
        args.databasePath = StartUp::hostText(databasePath);
        args.userName = StartUp::hostText(userName);
        args.password = StartUp::hostText(password);
        args.versionFile = StartUp::hostText(versionFile);
        StartUp::open(args);
    } catch (...) {
    }
}

// Asked by a host before it closes the module's windows, which a module
// without this export lets close at once: each window with unsaved edits
// asks the user. 1: the windows may close; 0: the user stays in one. A host
// that closes with nobody to answer (a logout) closes them without asking.
FROTA_EXPORT std::int32_t CloseQuery(void)
{
    try {
        return ModuleShutdown::mayCloseWindows() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}
