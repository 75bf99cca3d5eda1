// The generator's interface texts (numbers 1 to 230), handed to the
// interface-text module at start.
#pragma once

#include "apps/common/languages/LanguageStrings.h"

namespace generator {

// The ids below are the numbers looked up in these texts, so a text and its enumerator must change
// number together.
languages::LanguageTable GeneratorTextTable();

// Numbers of texts that the code names.
enum TextId : int {
  kTextStartError = 1,
  kTextViewUnavailable = 2,
  kTextAttention = 3,
  kTextOverflow = 5,
  kTextError = 7,
  kTextFileNotLoaded = 8,
  kTextStillPlaying = 13,
  kTextAmplitude = 19,
  kTextFrequency = 20,
  // FormatValue takes these six for powers of ten from -9 to 9; it spells the prefix for -12
  // itself.
  kTextPrefixNano = 161,
  kTextPrefixMicro = 162,
  kTextPrefixMilli = 163,
  kTextPrefixKilo = 164,
  kTextPrefixMega = 165,
  kTextPrefixGiga = 166,
  // AdditionalParameterOf stores this as 18, its number less 150, and AdditionalParameterChoice
  // adds 150 back.
  kTextVolt = 168,
  kTextSecond = 169,
  kTextHertz = 170,
  kTextFileAmplitude = 186,
  kTextFilePlaybackFrequency = 185,
  kTextNoMemory = 195,
  kTextCannotCreate = 196,
  kTextCannotCreateErrorBox = 197,
  kTextUnknownError = 198,
  kTextNoSynthesisModule = 199,
  kTextNoDriver = 200,
  kTextNoFrequencyTable = 201,
  kTextNoAttenuatorTable = 202,
  kTextBoardNotReady = 204,
  kTextException = 206,
  kTextTransferFailed = 209,
  kTextGenerator = 218,
  kTextNoBoard = 226,
  kTextTransferring = 227,
  kTextPresetsNotWritten = 228,
  kTextPresetsSetAside = 229,
  kTextPresetsNotSetAside = 230,
};

}  // namespace generator
