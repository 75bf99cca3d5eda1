// Form tests: the application started and the dialog service emptied before
// each test, boxes and dialogs answered by script.
//
//   StartApplication() / EndApplication()  for fixtures with another base
//   class ApplicationTest                  a fixture that does both
//
// Every box and dialog a form shows lands in Boxes() (see
// platform/vcl/Dialogs.h for queued answers). Tests that use these link
// qor_formtestsupport.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace qortest {

inline void StartApplication() {
  Application->Initialize();
  TDialogService::Instance().Reset();
}

// Forgets the answers and records and lets the deleted widgets go.
inline void EndApplication() {
  TDialogService::Instance().Reset();
  Application->ProcessMessages();
}

inline std::vector<TDialogRecord> Boxes() { return TDialogService::Instance().Records(); }

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { StartApplication(); }
  void TearDown() override { EndApplication(); }
};

}  // namespace qortest
