// The text of the workstation's error box for a failed device or SDK call.
#pragma once

#include <cstdint>
#include <string>

namespace vandrel {

// "<heading>\nQor [0x<code without its low 16 bits>] - <SDK text>\nWindows [<n>] - <system text>"
// when the code carries a Windows error, else "<heading>:\n[0x<code>] - <SDK text>"; the SDK
// text in the language (1 Russian, else English). A failed text lookup gives its own message.
std::string ErrorBoxText(const std::string& heading, std::uint32_t code, int language);

}  // namespace vandrel
