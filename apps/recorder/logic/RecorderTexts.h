// The recorder's interface texts (numbers 1 to 511 in Russian and English)
// and the numbers the code names.
#pragma once

#include "apps/common/languages/LanguageStrings.h"

namespace strommel {

languages::LanguageTable RecorderTextTable();

// Texts by number.
enum TextId : int {
  kTextProgramName = 1,
  kTextError = 15,
  kTextReady = 16,
  kTextNoDisplayLibrary = 53,
  kTextStateWaiting = 98,
  kTextStateError = 99,
  kTextStateReady = 100,
  kTextStateInit = 101,
  kTextStateGet = 102,
  kTextUnknown = 105,
  kTextStateStopping = 108,
  kTextUnplug = 237,
  kTextAboutCaption = 238,
  kTextMaker = 239,
  kTextVersion = 240,
  kTextSite = 241,
  kTextLastSoft = 242,
  kTextProgramSupport = 243,
  kTextCommonQuestion = 244,
  kTextDriver = 245,
  kTextSerialNumber = 236,
  kTextLibrary = 495,
  kTextCoreLibrary = 496,
  kTextFilePath = 497,
  kTextFileWriteError = 498,
  kTextDiskFull = 499,
  kTextFileTooLarge = 500,
  kTextDescriptionReason = 501,
};

}  // namespace strommel
