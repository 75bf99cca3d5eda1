// Self-registration of the simulated modules: the key under
// HKEY_LOCAL_MACHINE with the values "path", "UIName" and "Version".
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

namespace simboard {

HRESULT RegisterModuleKey(const std::u16string& key, HMODULE module, const char16_t* uiName);
HRESULT UnregisterModuleKey(const std::u16string& key);

// A text for a factory's name operations: allocated with new[], released by
// the caller with delete[].
char16_t* NewFactoryText(std::u16string_view text);

}  // namespace simboard
