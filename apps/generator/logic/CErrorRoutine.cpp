/*
 * Builds an error report in two calls and passes the finished text to a callback. SetLocation
 * takes the lock and stores file, line and code; Show locks only if this thread has not yet done
 * so, composes the text, unlocks and then calls the sink. A successful SetLocation must be
 * followed by Show on the same thread, or other threads keep waiting in Hold.
 */
#include "apps/generator/logic/CErrorRoutine.h"

#include <cstdio>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace generator {
namespace {

constexpr UINT kBoxFlags = 0x30;  // a warning icon and an OK button

std::string Format(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  // The first snprintf only measures. A negative result gives an empty string, and size + 1 below
  // makes room for the terminator.
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

}  // namespace

CErrorRoutine::CErrorRoutine(ErrorBoxSink sink) : sink_(std::move(sink)), mainThread_(std::this_thread::get_id()) {}

void CErrorRoutine::Hold() {
  // The mutex is not recursive: Show after SetLocation would deadlock if it locked again.
  if (holder_.load() == std::this_thread::get_id()) return;
  mutex_.lock();
  holder_.store(std::this_thread::get_id());
}

void CErrorRoutine::SetLocation(int line, const char* file, std::uint32_t errorCode) {
  Hold();
  try {
    std::string name = file != nullptr ? file : "";
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    file_ = std::move(name);
  } catch (...) {
    holder_.store(std::thread::id{});
    mutex_.unlock();
    if (sink_.show) sink_.show(kFixedUnknownError, kFixedErrorCaption, kBoxFlags);
    if (sink_.terminate) sink_.terminate();
    return;
  }
  line_ = line;
  errorCode_ = errorCode;
}

std::string CErrorRoutine::Compose(const std::string& message, const std::string& file, int line,
                                   std::uint32_t errorCode) {
  std::string text;
  if (errorCode != 0) {
    char16_t buffer[1024];
    GetErrorDescriptionUTF16(errorCode, buffer, 1024, 1);
    const std::string sdk = win32::Utf16ToUtf8(buffer);
    std::string detail;
    char16_t system[1024];
    // For 0x80070005 the system is asked about 5. Low bits of 0, or a failed lookup, leave only
    // the SDK line.
    if ((errorCode & 0xFFFF) != 0 &&
        GetSystemErrorDescriptionUTF16(static_cast<std::uint16_t>(errorCode & 0xFFFF), system, 1024) == 0) {
      detail = Format("[Qor]: %s\n[System]: %s", sdk.c_str(), win32::Utf16ToUtf8(system).c_str());
    } else {
      detail = Format("[Qor]: %s", sdk.c_str());
    }
    text = Format("%s\nФайл: %s, Строка: %d\nКод ошибки: [0x%08X]\n%s", message.c_str(), file.c_str(), line,
                  errorCode, detail.c_str());
  } else {
    text = Format("%s \n Файл: %s, Строка: %d\n", message.c_str(), file.c_str(), line);
  }
  return languages::CutToUtf16Units(text.c_str(), kErrorBoxMaxText);
}

void CErrorRoutine::Show(const std::string& message, const std::string& caption) {
  Hold();
  std::string text;
  try {
    text = Compose(message, file_, line_, errorCode_);
  } catch (...) {
    text = kFixedUnknownError;
  }
  // Cleared before the unlock, since a later store could wipe the id of the next holder. The box
  // opens with the lock free, so an unanswered box does not hold up another thread's report.
  holder_.store(std::thread::id{});
  mutex_.unlock();
  if (std::this_thread::get_id() == mainThread_) {
    if (sink_.show) sink_.show(text, caption, kBoxFlags);
  } else if (sink_.post) {
    sink_.post(text, caption, kBoxFlags);
  }
}

const char* LookupText(const void*, int, const char* defaultText, int) { return defaultText; }

}  // namespace generator
