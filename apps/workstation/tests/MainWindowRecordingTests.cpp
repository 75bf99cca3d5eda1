// The main window's recordings when the disk refuses them: the Save button
// and the automatic saving into a read-only folder and under a file-size
// limit, reported in a box or in the status bar, with nothing half-written
// left behind.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/workstation/tests/PlotFixture.h"
#include "platform/vcl/Dialogs.h"

using namespace vandrel;
using namespace vandrel::test;

namespace {

// While it lives, this thread meets file permissions as an ordinary user does, even as the
// superuser (its permission overrides are off in its effective set).
class OrdinaryPermissions {
 public:
  OrdinaryPermissions() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~OrdinaryPermissions() {
    if (changed_) ::syscall(SYS_capset, &header_, saved_);
  }
  OrdinaryPermissions(const OrdinaryPermissions&) = delete;
  OrdinaryPermissions& operator=(const OrdinaryPermissions&) = delete;
  // Whether a read-only folder now refuses this thread's writes.
  bool Effective() const { return changed_ || ::geteuid() != 0; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

// While it lives, no file of the process grows beyond `bytes`.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
    rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

class RecordingWindowTest : public PlotTest {
 public:
  void SetUp() override {
    PlotTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_NO_FATAL_FAILURE(Block());  // 100 frames of 2 channels: 400 bytes a block
  }
  void TearDown() override {
    std::error_code ec;
    if (!readOnly_.empty()) fs::permissions(readOnly_, fs::perms::owner_all, ec);
    PlotTest::TearDown();
  }
  // A folder that nobody may write into.
  std::string ReadOnlyFolder() {
    readOnly_ = root_ + "/ro";
    fs::create_directories(readOnly_);
    fs::permissions(readOnly_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    return readOnly_;
  }
  static std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Content(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Save with `chosen` as the dialog's answer; a file of that name is replaced as the user
  // confirms it when the dialog asks.
  void Save(const std::string& chosen) {
    TDialogAnswer answer(1);
    answer.FileName = chosen;
    TDialogService::Instance().PushAnswer(answer);
    if (fs::exists(chosen)) TDialogService::Instance().PushAnswer(IDYES);
    form->SettingsWindow->BitBtnSave->Click();
  }
  std::string Panel1() { return form->StatusBar1->Panels()->Items(1)->Text(); }

  std::string readOnly_;
};

TEST_F(RecordingWindowTest, TheSaveButtonSaysWhyTheDiskRefusedTheBlock) {
  // A read-only folder, in Russian: the box names the file and the reason; no file appears.
  const std::string ro = ReadOnlyFolder();
  form->Language = 1;
  {
    OrdinaryPermissions ordinary;
    if (!ordinary.Effective()) GTEST_SKIP() << "the permission overrides cannot be put off here";
    Save(ro + "/rec");
  }
  auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 2u);  // the dialog and the box
  EXPECT_EQ(boxes[1].Kind, "MessageBox");
  EXPECT_EQ(boxes[1].Text.rfind("Не удалось сохранить данные\n" + ro + "/rec.dat\n", 0), 0u) << boxes[1].Text;
  EXPECT_GT(boxes[1].Text.size(), ("Не удалось сохранить данные\n" + ro + "/rec.dat\n").size()) << "with the reason";
  EXPECT_TRUE(Files(ro).empty());

  // Under a file-size limit, in English: the old recording under the name stays whole.
  TDialogService::Instance().ClearRecords();
  form->Language = 0;
  const std::string name = root_ + "/kept.dat";
  std::ofstream(name, std::ios::binary) << "an older recording";
  {
    FileSizeLimit limit(300);
    ASSERT_TRUE(limit.ok());
    Save(name);
  }
  boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 3u);  // the dialog, its question, the box
  EXPECT_EQ(boxes[1].Caption, "Confirm Save As");
  EXPECT_EQ(boxes[2].Text.rfind("Couldn't save the data\n" + name + "\n", 0), 0u) << boxes[2].Text;
  EXPECT_EQ(Content(name), "an older recording");
  for (const std::string& file : Files(root_)) EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;

  // Without a limit the same name takes the block and its description.
  TDialogService::Instance().ClearRecords();
  Save(name);
  EXPECT_EQ(qortest::Boxes().size(), 2u);  // the dialog and its question
  EXPECT_EQ(fs::file_size(name), 400u);
  EXPECT_TRUE(fs::exists(name + ".txt"));
}

TEST_F(RecordingWindowTest, AutomaticSavingReportsOnceForEachRunOfFailures) {
  TSettingsWindowForm* s = form->SettingsWindow;
  const std::string ro = ReadOnlyFolder();
  s->toOneFile = 0;
  s->Edit1->SetText(ro + "/blocks.dat");
  {
    OrdinaryPermissions ordinary;
    if (!ordinary.Effective()) GTEST_SKIP() << "the permission overrides cannot be put off here";
    form->AutoSaveBlock();
    const std::string first = Panel1();
    EXPECT_EQ(first.rfind("Couldn't save the data " + ro + "/data_000000.dat ", 0), 0u) << first;
    EXPECT_TRUE(form->AutoSaveFailing);
    // The next failing block says nothing more.
    form->StatusBar1->Panels()->Items(1)->SetText("-");
    form->AutoSaveBlock();
    EXPECT_EQ(Panel1(), "-");
  }
  EXPECT_TRUE(Files(ro).empty());
  EXPECT_TRUE(qortest::Boxes().empty()) << "automatic saving never stops the program with a box";

  // The folder writable again: the block is saved and the numbering has gone on.
  fs::permissions(ro, fs::perms::owner_all, fs::perm_options::replace);
  form->AutoSaveBlock();
  EXPECT_FALSE(form->AutoSaveFailing);
  EXPECT_EQ(Files(ro), (std::vector<std::string>{"data_000002.dat", "data_000002.dat.txt"}));
  EXPECT_EQ(fs::file_size(ro + "/data_000002.dat"), 400u);

  // A new run of failures under a file-size limit is reported again; the block's file is not
  // left behind half-written.
  form->StatusBar1->Panels()->Items(1)->SetText("-");
  {
    FileSizeLimit limit(300);
    ASSERT_TRUE(limit.ok());
    form->AutoSaveBlock();
  }
  EXPECT_EQ(Panel1().rfind("Couldn't save the data " + ro + "/data_000003.dat ", 0), 0u) << Panel1();
  EXPECT_EQ(Files(ro), (std::vector<std::string>{"data_000002.dat", "data_000002.dat.txt"}));
}

TEST_F(RecordingWindowTest, OneFileKeepsItsWholeBlocksWhenTheLimitStopsOne) {
  TSettingsWindowForm* s = form->SettingsWindow;
  const std::string file = root_ + "/one/all.dat";
  s->toOneFile = 1;
  s->Edit1->SetText(file);
  form->AutoSaveBlock();
  form->AutoSaveBlock();
  ASSERT_EQ(fs::file_size(file), 800u);
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.ok());
    form->AutoSaveBlock();
  }
  EXPECT_TRUE(form->AutoSaveFailing);
  EXPECT_EQ(Panel1().rfind("Couldn't save the data " + file + " ", 0), 0u) << Panel1();
  EXPECT_EQ(fs::file_size(file), 800u) << "two whole blocks, nothing of the third";
  form->AutoSaveBlock();
  EXPECT_FALSE(form->AutoSaveFailing);
  EXPECT_EQ(fs::file_size(file), 1200u);
}

}  // namespace
