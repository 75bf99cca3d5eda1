/*
 * Answers driver queries by filling the caller's typed record and returning an error code, with 0
 * for success. Record checks the parameter first, so a rejected record is never written to.
 * DeviceTexts keeps a UTF-8 and a UTF-16 copy of each text, and its Answer picks one by query code
 * before applying the requested text mode.
 */
#include "boards/SimAnswers.h"

#include <charconv>
#include <cstdio>

#include "platform/win32/QorVersion.h"
#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace simboard {

// The shortest form that reads back as the same double, so 0.1 gives "0.1". to_chars writes no
// terminator, which is why the string is built up to r.ptr.
std::string Num(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// Padded to eight digits: 255 gives "0x000000FF".
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

std::uint32_t AnswerU32(QorBaseType* p, std::uint32_t value) {
  std::uint32_t error = 0;
  if (QorU32* r = Record<QorU32>(p, error)) {
    r->data = value;
  }
  return error;
}

std::uint32_t AnswerDouble(QorBaseType* p, double value) {
  std::uint32_t error = 0;
  if (QorDouble* r = Record<QorDouble>(p, error)) {
    r->data = value;
  }
  return error;
}

// The board's state is tested before the record, so an unconnected board gives its own error even
// for a bad parameter. A serial from the control settings takes precedence over the board's own.
std::uint32_t AnswerSerial(QorBaseType* p, bool connected, const ControlSettings& control, std::uint32_t serial) {
  if (!connected) return kDeviceNotInitialised;
  if (control.serialFails) return kCannotGetData;
  return AnswerU32(p, control.serial.value_or(serial));
}

std::uint32_t AnswerVersionNumber(std::uint32_t code, QorBaseType* p) {
  switch (code) {
    case QOR_GET_LIBRARY_VERSION_MAJOR: return AnswerU32(p, QOR_VERSION_MAJOR);
    case QOR_GET_LIBRARY_VERSION_MINOR: return AnswerU32(p, QOR_VERSION_MINOR);
    // The names shift here: the build query answers the patch number, and the revision query
    // answers the build number.
    case QOR_GET_LIBRARY_VERSION_BUILD: return AnswerU32(p, QOR_VERSION_PATCH);
    case QOR_GET_LIBRARY_VERSION_REVISION: return AnswerU32(p, QOR_VERSION_BUILD);
    default: return QOR_API_FUNCTION_GETCODENOTDEFINED;
  }
}

DeviceTexts::DeviceTexts(std::string fullName, std::string registryName, std::string path, std::string fileName,
                         std::string version)
    : name_(std::move(fullName)),
      registryName_(std::move(registryName)),
      path_(std::move(path)),
      fileName_(std::move(fileName)),
      version_(std::move(version)),
      interface_("IQorDevice") {
  // Converted from the members, since the parameters have already been moved from. The wide copies
  // are made once and stored because Answer hands out pointers, which a temporary conversion would
  // leave dangling.
  wideName_ = win32::Utf8ToUtf16(name_);
  wideRegistryName_ = win32::Utf8ToUtf16(registryName_);
  widePath_ = win32::Utf8ToUtf16(path_);
  wideFileName_ = win32::Utf8ToUtf16(fileName_);
  wideVersion_ = win32::Utf8ToUtf16(version_);
  wideInterface_ = win32::Utf8ToUtf16(interface_);
}

// The switch sets exactly one of the two pointers, and that choice decides which record type the
// caller must supply. An unknown code returns before the parameter is looked at.
std::uint32_t DeviceTexts::Answer(std::uint32_t code, QorBaseType* parameter, TextMode mode,
                                  std::uint32_t failure) const {
  const std::string* narrow = nullptr;
  const std::u16string* wide = nullptr;
  switch (code) {
    case QOR_GET_DEVICE_NAME: narrow = &name_; break;
    case QOR_GET_DEVICE_NAME_UTF16: wide = &wideName_; break;
    case QOR_GET_LIBRARY_INTERFACE_NAME: narrow = &interface_; break;
    case QOR_GET_LIBRARY_INTERFACE_NAME_UTF16: wide = &wideInterface_; break;
    case QOR_GET_LIBRARY_NAME: narrow = &registryName_; break;
    case QOR_GET_LIBRARY_NAME_UTF16: wide = &wideRegistryName_; break;
    case QOR_GET_LIBRARY_PATH:
      narrow = &path_;
      break;
    // The library and the core library are the same module here, so both queries share one text.
    case QOR_GET_LIBRARY_PATH_UTF16:
    case QOR_GET_CORE_LIBRARY_PATH_UTF16:
      wide = &widePath_;
      break;
    case QOR_GET_LIBRARY_FILE_NAME:
    case QOR_GET_CORE_LIBRARY_FILE_NAME:
      narrow = &fileName_;
      break;
    case QOR_GET_LIBRARY_FILE_NAME_UTF16:
    case QOR_GET_CORE_LIBRARY_FILE_NAME_UTF16:
      wide = &wideFileName_;
      break;
    case QOR_GET_LIBRARY_VERSION_TEXT:
    case QOR_GET_CORE_LIBRARY_VERSION_TEXT:
      narrow = &version_;
      break;
    case QOR_GET_LIBRARY_VERSION_TEXT_UTF16:
    case QOR_GET_CORE_LIBRARY_VERSION_TEXT_UTF16:
      wide = &wideVersion_;
      break;
    default:
      return QOR_API_FUNCTION_GETCODENOTDEFINED;
  }
  std::uint32_t error = 0;
  if (narrow != nullptr) {
    QorS8P* text = Record<QorS8P>(parameter, error);
    if (text == nullptr) return error;
    // Tested after the record check, so a wrong record reports its own error even when the texts
    // are set to fail. The Null and Empty modes still return success; only the pointer differs.
    if (mode == TextMode::Fail) return failure;
    text->data = mode == TextMode::Null ? nullptr : mode == TextMode::Empty ? "" : narrow->c_str();
  } else {
    QorU16P* text = Record<QorU16P>(parameter, error);
    if (text == nullptr) return error;
    if (mode == TextMode::Fail) return failure;
    text->data = mode == TextMode::Null ? nullptr : mode == TextMode::Empty ? u"" : wide->c_str();
  }
  return 0;
}

}  // namespace simboard
