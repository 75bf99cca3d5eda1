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

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/VclTypes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/RunScript.h"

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

// The texts of a list's items (a combo box's or list box's Items()), in order.
inline std::vector<std::string> Texts(TStrings* items) {
  std::vector<std::string> out;
  for (int i = 0; i < items->Count(); ++i) out.push_back(items->Strings(i));
  return out;
}

// Runs run-script steps on the shown windows as a person does; the failure,
// empty when every step passed. `name` names the script in its messages;
// `atEnd` runs as the steps end (to close a modal window they left open).
inline std::string Steps(const std::string& text, const std::string& name = "steps",
                         const std::function<void()>& atEnd = {}) {
  std::string error;
  auto script = TRunScript::Parse(text, name, error);
  if (!script) return error;
  bool done = false;
  std::string failure;
  script->Start([&](const std::string& f) {
    failure = f;
    done = true;
    if (atEnd) atEnd();
  });
  if (!Application->ProcessMessagesUntil([&] { return done; }, 20000)) failure = "the steps did not end";
  script->Stop();
  return failure;
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { StartApplication(); }
  void TearDown() override { EndApplication(); }
};

}  // namespace qortest
