/*
 * Builds the strings the window displays from register numbers, operation numbers, values and
 * failures. ErrorText puts the phrase from StageText before the code and appends the SDK's Russian
 * description, converted from UTF-16 to UTF-8. The other functions stand alone.
 */
#include "apps/porttools/Krundle/logic/KrundleTexts.h"

#include <cstdio>

#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace krundle {

std::string RegisterName(int port) {
  static const char* const kNames[kRegisters] = {
      "Порт А группы 1", "Порт В группы 1", "Порт С группы 1", "Управляющий регистр группы 1",
      "Порт А группы 2", "Порт В группы 2", "Порт С группы 2", "Управляющий регистр группы 2",
  };
  return port >= 0 && port < kRegisters ? kNames[port] : "";
}

// Every number but 1 gives the read text.
std::string OperationSuffix(int operation) { return operation == 1 ? " на запись" : " на чтение"; }

namespace {

const char* StageText(Stage stage) {
  switch (stage) {
    case Stage::LoadLibrary: return "загрузка библиотеки";
    case Stage::BaseList: return "получение списка базовых адресов";
    case Stage::Connect: return "подключение к устройству";
    case Stage::None: break;
  }
  // Null tells ErrorText to use the heading without a stage.
  return nullptr;
}

}  // namespace

std::string ErrorText(const Failure& failure) {
  std::string text;
  if (const char* stage = StageText(failure.stage)) {
    text = std::string("Ошибка - ") + stage + ":\n";
  } else {
    text = "Ошибка: ";
  }
  // The Cyrillic letters take two bytes each in UTF-8: 21 bytes and the terminator.
  char code[32];
  std::snprintf(code, sizeof code, "код [0x%08X], ", failure.code);
  text += code;
  char16_t description[2048];
  if (GetErrorDescriptionUTF16(failure.code, description, 2048, QOR_LANGUAGE_RUSSIAN) == 0) {
    text += win32::Utf16ToUtf8(description);
  } else {
    text += "не удалось получить описание ошибки";
  }
  return text;
}

std::string ValueText(std::uint32_t value, bool hex) {
  char text[16];
  if (hex) {
    std::snprintf(text, sizeof text, "0x%X", value);
  } else {
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  }
  return text;
}

// The bits 0xFFFFFFFB arrive here as -5, where ValueText would print 4294967291.
std::string SignedText(std::int32_t value) { return std::to_string(value); }

}  // namespace krundle
