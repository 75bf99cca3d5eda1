// The file settings window.
#include <gtest/gtest.h>

#include <vector>

#include "apps/generator/forms/FileSettingsWindow.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/tests/FormsTestSupport.h"

namespace generator {
namespace {

// Runs the file settings window on its own, with a settings object and a list of answers standing
// where the main window would be. The window works on the fixture's settings directly, so a test
// fills them before Create() and reads the window's changes back from the same object. Each answer
// is appended through the callback, so the list shows their number and order. The form is declared
// last and is therefore destroyed first, before the settings and answers it refers to.
class FileSettingsWindow : public GeneratorFormTest {
 protected:
  void Create() {
    form = std::make_unique<TForm7>(nullptr, settings, [this](bool accepted) { answers.push_back(accepted); });
  }
  GeneratorSettings settings;
  std::vector<bool> answers;
  std::unique_ptr<TForm7> form;
};

TEST_F(FileSettingsWindow, TheWidthIsAlways16BitsAndTheBoxesFollowTheSettings) {
  settings.Data16 = false;
  settings.NonSigned = true;
  settings.NullBits = false;
  Create();
  // The field was false before Create(), so only the creation of the window can have made it true.
  EXPECT_TRUE(settings.Data16);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  EXPECT_TRUE(form->IsNullBits->Enabled());
  EXPECT_TRUE(form->IsNonSigned->Checked());
  EXPECT_FALSE(form->IsNullBits->Checked());
  EXPECT_EQ(form->Caption(), "Настройки файла");
  form->Show();
  Picture(form.get(), "generator-file-settings.png");
}

TEST_F(FileSettingsWindow, ClosingOnlyThroughItsButtons) {
  Create();
  form->Show();
  // A close request before a button was pressed is refused.
  form->Close();
  EXPECT_TRUE(form->Visible());
  // "Без знаковые" then "Отменить": the setting stays, the main window hears
  // the cancel, and from then on the window closes.
  form->IsNonSigned->SetChecked(true);
  form->Cancel->Click();
  EXPECT_TRUE(settings.NonSigned);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(answers, std::vector<bool>{false});
  form->Show();
  form->IsNullBits->SetChecked(true);
  form->Agree->Click();
  EXPECT_TRUE(settings.NullBits);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  form->Show();
  form->Close();
  EXPECT_FALSE(form->Visible());
}

TEST_F(FileSettingsWindow, EnglishRecaptionsAllButTheGroup) {
  Create();
  languages::LoadLanguageStrings(languages::kLanguageEnglish);
  form->LocalizeFileSettingsWindow();
  EXPECT_EQ(form->RadioGroup1->Caption(), "Разрядность данных");
  const std::vector<std::string> captions = {form->Caption(), form->IsNonSigned->Caption(), form->IsNullBits->Caption(),
                                            form->Agree->Caption(), form->Cancel->Caption()};
  for (const std::string& c : captions) {
    // In UTF-8 the Russian letters begin with byte D0 or D1, so a caption with neither has no
    // Russian letter left.
    EXPECT_EQ(c.find_first_of("\xD0\xD1"), std::string::npos) << c;
  }
  // Changing the captions must neither add a second item nor lose the choice.
  EXPECT_EQ(form->RadioGroup1->Items()->Count(), 1);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  EXPECT_TRUE(settings.Data16);
  form->Show();
  Picture(form.get(), "generator-file-settings-en.png");
}

}  // namespace
}  // namespace generator
