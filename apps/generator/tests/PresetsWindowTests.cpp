// The presets window over a presets file of each test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/generator/forms/PresetsWindow.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/tests/FormsTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

namespace generator {
namespace {

// The presets form runs over a real file in a scratch folder, and the tests compare its list,
// captions, settings and the bytes left on disk. A test writes its records first and then creates
// the form, which reads them while it is built. The host's callbacks lead back to fields of the
// fixture, so a test can change the board's highest frequency or see the offset that was applied.
// Selecting and renaming call the form's own handlers, as a user's click or Enter key would.
class PresetsWindow : public GeneratorFormTest {
 protected:
  void SetUp() override {
    GeneratorFormTest::SetUp();
    root_ = qortest::MakeScratchFolder("generator-presets-window");
    ASSERT_FALSE(root_.empty());
    path_ = root_ + "/generator.sav";
  }
  void TearDown() override {
    // The form goes before the folder: its store writes the file when destroyed, and its callbacks
    // reach into this fixture.
    form.reset();
    qortest::RemoveScratch(root_);
    GeneratorFormTest::TearDown();
  }
  // The defaults form a valid preset, so a test that spoils or changes one field knows that the
  // others are accepted.
  static SavedSignalRecord Record(const std::string& name, int type, double frequency = 1000) {
    SavedSignalRecord r = EmptyPresetRecord();
    SetPresetName(r, name);
    r.signalType = type;
    r.amplitude = 2.5;
    r.frequency = frequency;
    r.duration = 0.002;
    r.offset = -0.5;
    r.filter = 1;
    r.polarity = 1;
    r.singleShot = 1;
    return r;
  }
  void File(const std::vector<SavedSignalRecord>& records) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    // The file is the bare records one after another, without a header. 88 is the size of one
    // record, so this holds as long as the structure keeps that size.
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * 88));
  }
  std::uintmax_t FileSize(const std::string& p) {
    std::error_code ec;
    // With an error code a missing file gives the largest possible value instead of an exception,
    // so it never passes for an empty one.
    return std::filesystem::file_size(p, ec);
  }
  void Create() {
    PresetsHost host;
    host.settings = &settings;
    host.presetPath = path_;
    host.maxFrequency = [this] { return maxFrequency; };
    host.offset = [this] { return offset; };
    host.setOffset = [this](double x) { offset = x; };
    host.showAllParameters = [this] { ++shown; };
    form = std::make_unique<TForm5>(nullptr, std::move(host));
  }
  std::vector<std::string> Names() { return qortest::Texts(form->SaveList->Items()); }
  // The handler is called by hand after the index is set, since it is what brings the form in line
  // with the new selection.
  void Select(int index) {
    form->SaveList->SetItemIndex(index);
    form->SaveListClick(form->SaveList);
  }
  void Rename(const std::string& name) {
    form->SaveName->SetText(name);
    WORD key = VK_RETURN;
    form->SaveNameKeyDown(form->SaveName, key, {});
  }

  GeneratorSettings settings;
  double maxFrequency = 1e7;
  double offset = 0.75;
  int shown = 0;
  std::string root_, path_;
  std::unique_ptr<TForm5> form;
};

TEST_F(PresetsWindow, SavingDeletingAndRenaming) {
  Create();
  EXPECT_TRUE(Names().empty());
  // With no file there is no valid store yet; the first save makes it valid.
  EXPECT_FALSE(form->storeValid);
  settings.SignalType = 1;
  settings.Amplitude = 1.25;
  form->SaveButton->Click();
  // With nothing selected, a save goes to the end of the list.
  form->SaveList->SetItemIndex(-1);
  form->SaveButton->Click();
  form->SaveList->SetItemIndex(-1);
  form->SaveButton->Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"signal0", "signal1", "signal2"}));
  EXPECT_TRUE(form->storeValid);
  // The saved offset is the additional window's.
  SavedSignalRecord r;
  // Records are numbered from 1, list items from 0.
  form->Store()->GetRecord(1, r);
  EXPECT_EQ(r.offset, 0.75);
  EXPECT_EQ(r.amplitude, 1.25);
  // Deleting the second: the next save is "signal2" again, in front of the
  // selected first item.
  Select(1);
  form->DeleteButton->Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"signal0", "signal2"}));
  EXPECT_EQ(form->SaveList->ItemIndex(), 0);
  // The number in the name is the count of presets before the save, so names can repeat: two are
  // left here, which gives a second "signal2".
  form->SaveButton->Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"signal2", "signal0", "signal2"}));
  // With the last one selected the new one goes after it.
  Select(2);
  form->SaveButton->Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"signal2", "signal0", "signal2", "signal3"}));
  // The file signal saves nothing.
  settings.SignalType = 7;
  form->SaveButton->Click();
  EXPECT_EQ(Names().size(), 4u);

  struct Case {
    std::string name;
    std::string listed;
  };
  std::string cyrillic20;
  for (int i = 0; i < 20; ++i) cyrillic20 += "я";
  // The cases run in order on the same item, so the refused second name leaves the first one in
  // place. The limit of 29 counts letters, not bytes: 20 Cyrillic letters take 40 bytes and are
  // accepted, then cut at a whole letter to 30 bytes.
  const Case cases[] = {
      {std::string(29, 'a'), std::string(29, 'a')},
      {std::string(30, 'b'), std::string(29, 'a')},  // refused without a word
      {cyrillic20, cyrillic20.substr(0, 30)},         // 15 letters
  };
  for (const Case& c : cases) {
    Select(1);
    Rename(c.name);
    EXPECT_EQ(Names()[1], c.listed);
  }
  EXPECT_TRUE(qortest::Boxes().empty());
  form->Show();
  Picture(form.get(), "generator-presets.png");
  form.reset();
  EXPECT_EQ(FileSize(path_), 4u * 88);
}

TEST_F(PresetsWindow, ValuesShownAndApplied) {
  SavedSignalRecord zero = Record("zero", 3, 0);
  SavedSignalRecord file = Record("file", 7);
  File({Record("pulse", 2), zero, file, Record("fast", 1, 2e7)});
  // The preset "fast" asks for 2e7, above this limit and above the fixture's usual 1e7, so the
  // value applied shows which limit was used.
  maxFrequency = 1e6;  // a board whose highest frequency is lower
  languages::LoadLanguageStrings(languages::kLanguageEnglish);
  Create();
  ASSERT_EQ(Names(), (std::vector<std::string>{"pulse", "zero", "file", "fast"}));
  // Units and words in Russian, prefixes in the language of the interface.
  EXPECT_EQ(form->Label3->Caption(), "Импульс");
  EXPECT_EQ(form->AmpMain->Caption(), FormatValue(2.5, "В"));
  EXPECT_EQ(form->FreqMain->Caption(), FormatValue(1000, "Гц"));
  // The other comparisons call FormatValue on both sides and would agree in any language; this
  // literal pins the Latin prefix before the Russian unit.
  EXPECT_NE(form->FreqMain->Caption().find("kГц"), std::string::npos) << form->FreqMain->Caption();
  EXPECT_EQ(form->PerMain->Caption(), FormatValue(0.001, "с"));
  EXPECT_EQ(form->DurMain->Caption(), FormatValue(0.002, "с"));
  EXPECT_EQ(form->Label7->Caption(), FormatValue(-0.5, "В"));
  EXPECT_EQ(form->Label10->Caption(), "включено");
  EXPECT_EQ(form->Label12->Caption(), "отрицательная");
  EXPECT_EQ(form->Label14->Caption(), "включено");
  EXPECT_TRUE(form->DurMain->Enabled());
  EXPECT_EQ(form->SaveName->Text(), "pulse");
  EXPECT_TRUE(form->SaveName->Enabled());
  // Frequency 0: no period; a meander shows no duration.
  Select(1);
  // A period of 1 / 0 is not shown; the caption stays empty.
  EXPECT_EQ(form->PerMain->Caption(), "");
  EXPECT_EQ(form->DurMain->Caption(), "");
  EXPECT_FALSE(form->DurMain->Enabled());
  // The file signal is listed and applied without a type name.
  Select(2);
  EXPECT_EQ(form->Label3->Caption(), "");
  form->ApplyButton->Click();
  EXPECT_EQ(settings.SignalType, 7);
  EXPECT_EQ(shown, 1);
  // Applying sets the settings and the offset, and refreshes the windows; a
  // frequency above the board's highest takes the highest.
  Select(3);
  // A double click applies the preset just as the button does.
  form->SaveListDblClick(form->SaveList);
  EXPECT_EQ(settings.SignalType, 1);
  EXPECT_EQ(settings.Amplitude, 2.5);
  EXPECT_EQ(settings.Frequency, 1e6);
  EXPECT_EQ(settings.Duration, 0.002);
  EXPECT_EQ(offset, -0.5);
  EXPECT_TRUE(settings.FilterActive);
  EXPECT_TRUE(settings.PlayLoop);
  EXPECT_EQ(settings.Polarity, 1);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(qortest::Boxes().empty());
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(PresetsWindow, ADamagedPresetIsSetAsideAndTheGoodOnesStay) {
  struct Case {
    const char* what;
    std::function<void(SavedSignalRecord&)> damage;
  };
  // Each case spoils one field of a valid preset, so a failure names the check that is missing. A
  // NaN needs a case of its own because every ordered comparison with it is false, and it slips
  // through a plain test for being below or above a limit.
  const Case cases[] = {
      {"type", [](SavedSignalRecord& r) { r.signalType = 8; }},
      {"amplitude", [](SavedSignalRecord& r) { r.amplitude = 10.5; }},
      {"not a number", [](SavedSignalRecord& r) { r.duration = std::nan(""); }},
      {"infinite frequency", [](SavedSignalRecord& r) { r.frequency = HUGE_VAL; }},
      {"offset", [](SavedSignalRecord& r) { r.offset = -21; }},
      {"polarity", [](SavedSignalRecord& r) { r.polarity = 3; }},
      {"single shot", [](SavedSignalRecord& r) { r.singleShot = 2; }},
  };
  // Counts the files set aside so far. The first is named ".bad" and the second ".bad.2"; there is
  // no ".bad.1".
  int n = 0;
  for (const Case& c : cases) {
    SavedSignalRecord bad = Record("bad", 1);
    c.damage(bad);
    // The damaged preset stands in the middle, so reading has to go on past it.
    File({Record("first", 1), bad, Record("good", 2)});
    const std::string before = qortest::ReadFile(path_);
    // Dialogs of the previous case are cleared, so that exactly one can be expected below.
    TDialogService::Instance().Reset();
    Create();
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "good"})) << c.what;
    EXPECT_TRUE(form->storeValid) << c.what;
    // Every damaged file keeps a name of its own: none overwrites the one before.
    const std::string aside = path_ + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n + 1));
    ++n;
    ASSERT_EQ(qortest::Boxes().size(), 1u) << c.what;
    EXPECT_EQ(qortest::Boxes()[0].Text, "Повреждённые сохранения отложены в файл \"" + aside + "\"");
    EXPECT_EQ(qortest::Boxes()[0].Caption, "Ошибка");
    // The file set aside holds all three records, the good ones too.
    EXPECT_EQ(qortest::ReadFile(aside), before) << c.what;
    // The good presets are written back at once, in their order.
    EXPECT_EQ(FileSize(path_), 2u * 88) << c.what;
    form.reset();
    EXPECT_EQ(FileSize(path_), 2u * 88) << c.what;
  }
  EXPECT_EQ(FileSize(path_ + ".bad"), 3u * 88);
}

TEST_F(PresetsWindow, AFileOfDamagedPresetsOnlyLeavesAnEmptyList) {
  SavedSignalRecord bad = Record("bad", 1);
  bad.polarity = 7;
  File({bad});
  const std::string before = qortest::ReadFile(path_);
  Create();
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(form->storeValid);
  ASSERT_EQ(qortest::Boxes().size(), 1u);
  EXPECT_EQ(qortest::ReadFile(path_ + ".bad"), before);
  form.reset();
  // An empty file is left, not a missing one.
  EXPECT_EQ(FileSize(path_), 0u);
}

}  // namespace
}  // namespace generator
