#pragma once

#include <QPointer>
#include <cstdint>

class TFormPrincipal;

// What lasts as long as the library is loaded and carries over from one
// opening to the next. Nothing of it is ever cleared: the next opening
// overwrites it.
namespace ModuleState {

// The newest opening's window. A QPointer, so a closed window is never touched.
QPointer<TFormPrincipal>& window();
std::int32_t& moduleId();
// 0 or 1: the minimise button sets it, every resize inverts it.
std::uint8_t& minimiseToggle();

} // namespace ModuleState
