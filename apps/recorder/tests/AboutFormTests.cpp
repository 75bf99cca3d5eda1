/*
 * Builds the about window from two callbacks, one that receives a link's target and one that gives
 * the path of the module whose version is shown, and checks the captions, links, closing and
 * picture that follow. The fixture installs the text table first; a test then loads a language and
 * only after that makes the form, since the captions are taken at construction. Targets handed to
 * the opener collect in the fixture, where the test reads them back.
 */
#include "apps/recorder/forms/AboutForm.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderTexts.h"

namespace strommel {
namespace {

using languages::kLanguageEnglish;
using languages::kLanguageRussian;

class AboutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    languages::SetLanguageTable(RecorderTextTable());
    module_ = STROMMEL2_VERSION_FIXTURE;  // a file with the version record 2.1.0.17
  }
  // The opener only records the target and reports success, so a click starts no browser or mail
  // program. It refers to the fixture, which therefore has to outlive the form, while the path is
  // copied into its callback and stays valid after this returns.
  std::unique_ptr<T_AboutForm> Make(const std::string& path) {
    return std::make_unique<T_AboutForm>(
        nullptr, [this](const std::string& target) {
          opened_.push_back(target);
          return true;
        },
        [path] { return path; });
  }

  std::string module_;
  std::vector<std::string> opened_;
};

TEST_F(AboutWindow, ShowsTheTextsOfTheLanguageLoadedWhenMade) {
  languages::LoadLanguageStrings(kLanguageRussian);
  auto form = Make(module_);
  EXPECT_EQ(form->Caption(), "О программе...");
  EXPECT_EQ(form->ZAO_KELOST->Caption(), "ЗАО \"Кельмар-Остен\"");
  EXPECT_EQ(form->Strommel2Label->Caption(), "StrommelNX");
  EXPECT_EQ(form->VersionText(), "2.1.0.17");
  // The Russian caption has two spaces before the number and the English one below has one, so the
  // spacing belongs to the text of the language.
  EXPECT_EQ(form->LabelVersion->Caption(), "Версия:  2.1.0.17");
  EXPECT_EQ(form->SiteLabel->Caption(), "Сайт:");
  EXPECT_EQ(form->LastSoftLabel->Caption(), "Последний софт:");
  EXPECT_EQ(form->ProgramSupportLabel->Caption(), "Программная поддержка:");
  EXPECT_EQ(form->OnCommonQuestion->Caption(), "По общим вопросам:");
  EXPECT_EQ(form->Button1->Caption(), "OK");
  EXPECT_TRUE(form->BorderIcons().Empty());

  // A later switch does not change the window.
  languages::LoadLanguageStrings(kLanguageEnglish);
  EXPECT_EQ(form->SiteLabel->Caption(), "Сайт:");
  auto english = Make(module_);
  EXPECT_EQ(english->Caption(), "About...");
  EXPECT_EQ(english->LabelVersion->Caption(), "Version: 2.1.0.17");
  EXPECT_EQ(english->OnCommonQuestion->Caption(), "On common question:");
}

TEST_F(AboutWindow, WithoutAVersionRecordOnlyTheWordAndASpace) {
  languages::LoadLanguageStrings(kLanguageEnglish);
  auto form = Make("/nonexistent/Strommel2");
  EXPECT_EQ(form->VersionText(), "");
  EXPECT_EQ(form->LabelVersion->Caption(), "Version: ");
}

TEST_F(AboutWindow, LinksGoToTheOpenerAndOkCloses) {
  languages::LoadLanguageStrings(kLanguageEnglish);
  auto form = Make(module_);
  for (TLabel* link : {form->Label1, form->Label17, form->Label21, form->Label24}) {
    EXPECT_EQ(link->Font()->Color(), clBlue);
    EXPECT_EQ(link->Cursor(), crHandPoint);
    link->OnClick(link);
  }
  // Stops the test here if a click was lost, since the indexes 0 to 3 below would then read past
  // the end.
  ASSERT_EQ(opened_.size(), 4u);
  EXPECT_EQ(opened_[0], form->Label1->Caption());
  EXPECT_EQ(opened_[1], form->Label17->Caption());
  EXPECT_EQ(opened_[2], "mailto:" + form->Label21->Caption());
  EXPECT_EQ(opened_[3], "mailto:" + form->Label24->Caption());
  for (const std::string& target : opened_) EXPECT_NE(target.find(".example"), std::string::npos) << target;

  // The handler sets the modal result even though the form was never shown.
  form->Button1->OnClick(form->Button1);
  EXPECT_EQ(form->ModalResult(), mrOk);
}

TEST_F(AboutWindow, PictureInRussian) {
  languages::LoadLanguageStrings(kLanguageRussian);
  auto form = Make(module_);
  form->Show();
  const std::string png = "Strommel2-about-ru.png";
  ASSERT_TRUE(form->SaveToPng(png));
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), form->ClientWidth());
  // Every label lies inside the window.
  for (TLabel* label : {form->ZAO_KELOST, form->LabelVersion, form->Label1, form->Label17, form->Label21,
                        form->Label24, form->ProgramSupportLabel}) {
    EXPECT_LE(label->Left() + label->Width(), form->ClientWidth()) << label->Name();
  }
}

}  // namespace
}  // namespace strommel
