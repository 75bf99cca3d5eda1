// What the tests of the generator's separate windows share: the application,
// the generator's texts in a chosen language and pictures of the windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/RunScript.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchFolder.h"

namespace generator {

// Saves a picture of the form into a scratch folder, and into
// QOR_KEEP_PICTURES when that names a folder.
inline void SavePicture(TForm* form, const std::string& name) {
  const qortest::ScratchFolder scratch("generator-picture");
  ASSERT_TRUE(scratch.Made());
  const std::string path = scratch / name;
  ASSERT_TRUE(form->SaveToPng(path));
  if (const char* keep = std::getenv("QOR_KEEP_PICTURES")) {
    std::filesystem::copy_file(path, std::string(keep) + "/" + name, std::filesystem::copy_options::overwrite_existing);
  }
}

// Runs run-script steps on the shown windows as a person does; the failure, empty when every
// step passed.
inline std::string Steps(const std::string& text) {
  std::string error;
  auto script = TRunScript::Parse(text, "steps", error);
  if (!script) return error;
  bool done = false;
  std::string failure;
  script->Start([&](const std::string& f) {
    failure = f;
    done = true;
  });
  if (!Application->ProcessMessagesUntil([&] { return done; }, 20000)) failure = "the steps did not end";
  script->Stop();
  return failure;
}

class GeneratorFormTest : public qortest::ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    languages::SetLanguageTable(GeneratorTextTable());
    languages::LoadLanguageStrings(languages::kLanguageRussian);
  }
  void TearDown() override {
    languages::LoadLanguageStrings(languages::kLanguageRussian);
    ApplicationTest::TearDown();
  }
  static void Picture(TForm* form, const std::string& name) { SavePicture(form, name); }
};

}  // namespace generator
