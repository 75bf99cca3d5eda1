// Numeric constants the whole generator shares, and the fixed texts that some
// of its windows show whatever the interface language.
#pragma once

namespace generator {

inline constexpr double DefaultLoadResistance = 50.0;  // ohms
// The most load resistances the configuration brings back: a larger
// "ResistCount" (a damaged or edited file) is cut to this many.
inline constexpr int MaxLoadResistances = 1000;
inline constexpr double SliderBase = 1.03;             // slider position p stands for step x (1.03^p - 1)
inline constexpr int MaxExponent = 8;
inline constexpr int MinExponent = -9;
inline constexpr double MaxAmplitude = 5.0;   // V
inline constexpr double MinAmplitude = -5.0;  // V
inline constexpr double MaxFrequency = 1.0e7;  // Hz
inline constexpr double MinFrequency = 0.025;  // Hz
inline constexpr double DacClock = 1.0e8;      // Hz
// Derived from the base values above.
inline constexpr double MinDacFrequency = DacClock / 16384;  // 6103.515625 Hz
inline constexpr double MaxPeriod = 1 / MinFrequency;        // 40 s
inline constexpr double MinPeriod = 1 / MaxFrequency;        // 1e-7 s
inline constexpr double MaxDuration = MaxPeriod;
inline constexpr double MinDuration = 0.0;

// Fixed texts.
inline constexpr const char* kFixedUnknownError = "Неизвестная ошибка";
inline constexpr const char* kFixedErrorCaption = "Ошибка";
inline constexpr const char* kFixedSettingsLibraryMissing = "Не удалось загрузить библиотеку QorSettings.dll";
// The offset's units on the keypad, Russian in every interface language.
inline constexpr const char* kFixedOffsetUnits[3] = {"В", "мВ", "мкВ"};

}  // namespace generator
