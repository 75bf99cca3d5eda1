// The texts of Krundle's window: register names, the error display, value
// texts in hexadecimal or decimal. Russian only; the letters А, В and С of
// the register names are Cyrillic.
#pragma once

#include <cstdint>
#include <string>

#include "apps/porttools/Krundle/logic/BoardSession.h"

namespace krundle {

inline constexpr int kRegisters = 8;

// "Порт А группы 1" ... "Управляющий регистр группы 2" by register number;
// empty beyond 0-7.
std::string RegisterName(int port);
// " на чтение" (0) or " на запись" (1).
std::string OperationSuffix(int operation);

// What a failure shows: "Ошибка - " + stage + ":\n" (or "Ошибка: " without a
// stage), then "код [0x%08X], " and the code's Russian text, or "не удалось
// получить описание ошибки" when there is none.
std::string ErrorText(const Failure& failure);

// A register value as "0x" and upper-case hexadecimal digits without leading
// zeros, or in decimal.
std::string ValueText(std::uint32_t value, bool hex);
// A typed value rewritten in decimal: a signed integer, so that -5 stays -5.
std::string SignedText(std::int32_t value);

}  // namespace krundle
