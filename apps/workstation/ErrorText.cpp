/*
 * Turns a 32-bit result code into message text, with the SDK's description first. A non-zero low
 * half is looked up separately as a system error.
 */
#include "apps/workstation/ErrorText.h"

#include <cstdio>
#include <vector>

#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace vandrel {

std::string ErrorBoxText(const std::string& heading, std::uint32_t code, int language) {
  std::vector<char16_t> sdk(1024, u'\0');
  if (GetErrorDescriptionUTF16(code, sdk.data(), static_cast<std::uint32_t>(sdk.size()), language == 1 ? 1 : 0) != 0)
    return "GetErrorDescriptionUTF16 failed!";
  const std::string sdkText = win32::Utf16ToUtf8(sdk.data());
  char number[32];
  // For 0x20010005 the low half is 5, so the box shows "Qor [0x20010000]" and "Windows [5]"; the
  // SDK lookup still gets the whole code.
  const std::uint16_t windows = static_cast<std::uint16_t>(code & 0xFFFFu);
  if (windows != 0) {
    std::vector<char16_t> system(1024, u'\0');
    // Stands in the text if the system lookup fails; the SDK part is still shown.
    std::string systemText = "GetSystemErrorDescriptionUTF16 failed!";
    if (GetSystemErrorDescriptionUTF16(windows, system.data(), static_cast<std::uint32_t>(system.size())) == 0)
      systemText = win32::Utf16ToUtf8(system.data());
    std::snprintf(number, sizeof number, "%X", code & 0xFFFF0000u);
    return heading + "\nQor [0x" + number + "] - " + sdkText + "\nWindows [" + std::to_string(windows) + "] - " +
           systemText;
  }
  std::snprintf(number, sizeof number, "%X", code);
  return heading + ":\n[0x" + number + "] - " + sdkText;
}

}  // namespace vandrel
