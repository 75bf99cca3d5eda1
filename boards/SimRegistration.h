// Self-registration of the simulated modules: the key
// HKEY_LOCAL_MACHINE\SOFTWARE\<branch>\<name> with the values "path",
// "UIName" and "Version", written through the kernel layer's module
// registration.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

namespace simboard {

// S_OK, or E_FAIL without the module's path or when a value could not be
// written.
HRESULT RegisterModule(std::u16string_view branch, std::u16string_view name, HMODULE module,
                       std::u16string_view uiName);
HRESULT UnregisterModule(std::u16string_view branch, std::u16string_view name);

// A text for a factory's name operations: allocated with new[], released by
// the caller with delete[].
char16_t* NewFactoryText(std::u16string_view text);

}  // namespace simboard
