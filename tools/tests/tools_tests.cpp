/*
 * Runs the built command line tools as child processes and checks their exit status and printed
 * text. Tool quotes its arguments and hands the line to Shell, which collects the output; Reg is
 * the short form for qor-registry. What one run writes to the store is there for the next, so the
 * steps inside a test build on each other and their order matters. QOR_BUILD_DIR must name the
 * build folder, and the install tests also need QOR_SOURCE_DIR, because they run the install
 * script from the source tree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  // Stays -1 when the shell could not be started or did not exit normally, so it cannot be
  // mistaken for a tool's own status.
  int status = -1;
  std::string output;  // standard output and error together
};

// Within single quotes the shell changes nothing, so backslashes, $ and blanks reach the tool as
// written. A single quote has to close the text, be escaped and open it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Tools : public qortest::ScratchRegistryTest {
 protected:
  Tools() : ScratchRegistryTest("qor-tools", "store") {}
  void SetUp() override {
    ScratchRegistryTest::SetUp();
    // A failed assertion in the base SetUp leaves only that function, so the failure has to be
    // checked for here before going on.
    if (HasFatalFailure()) return;
    // The tools inherit this process's environment, so a value set outside would otherwise reach
    // them.
    unsetenv("QOR_FIXTURE_LOG");
    const char* build = std::getenv("QOR_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    bin_ = std::string(build) + "/bin";
  }

  static Result Shell(const std::string& command) {
    Result r;
    // popen captures standard output only; the redirection brings the error messages into the same
    // text.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buffer[4096];
    // Read to the end before pclose, so a tool with much output is not left blocked on a full pipe
    // or cut off.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  Result Tool(const std::string& tool, const std::vector<std::string>& args) const {
    std::string command = Quote(bin_ + "/" + tool);
    for (const auto& a : args) command += " " + Quote(a);
    return Shell(command);
  }
  Result Reg(const std::vector<std::string>& args) const { return Tool("qor-registry", args); }

  std::string bin_;
};

const std::string kFixtureKey = "HKLM\\SOFTWARE\\Qor Fixtures\\Fixture";

TEST_F(Tools, RegistrationCommandWritesTheModulesKeyAndTheRegistryCommandListsIt) {
  Result r = Tool("qor-register", {QOR_MODULE_FIXTURE_MODULE});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("DllRegisterServer succeeded"), std::string::npos) << r.output;

  r = Reg({"list", "HKLM\\SOFTWARE"});
  ASSERT_EQ(r.status, 0) << r.output;
  // The header and both values are searched as one piece, which also checks their order and that
  // nothing stands between them.
  EXPECT_NE(r.output.find(std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Qor Fixtures\\Fixture]\n"
                                      "\"path\"=\"") +
                          QOR_MODULE_FIXTURE_MODULE + "\"\n\"UIName\"=\"IFixture\"\n"),
            std::string::npos)
      << r.output;
  r = Reg({"get", kFixtureKey, "path"});
  EXPECT_EQ(r.output, std::string(QOR_MODULE_FIXTURE_MODULE) + "\n");

  r = Tool("qor-register", {"-u", QOR_MODULE_FIXTURE_MODULE});
  ASSERT_EQ(r.status, 0) << r.output;
  // Status 1 shows that unregistering removed the value, since get fails when the key or the value
  // is missing.
  EXPECT_EQ(Reg({"get", kFixtureKey, "path"}).status, 1);
  r = Tool("qor-register", {"-u", QOR_MODULE_FIXTURE_MODULE});  // nothing left to remove
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(std::string("DllUnregisterServer of ") + QOR_MODULE_FIXTURE_MODULE + " failed (0x80004005)"), std::string::npos)
      << r.output;
}

TEST_F(Tools, RegistrationFailuresAreReported) {
  struct Case {
    std::string module;
    const char* words;
  };
  const std::vector<Case> cases = {
      {root_ + "/missing.so", "does not exist"},
      {QOR_MODULE_FIXTURE_REFUSE, "refused to initialise"},
  };
  for (const auto& c : cases) {
    const Result r = Tool("qor-register", {c.module});
    EXPECT_EQ(r.status, 1) << c.module;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
  }
}

TEST_F(Tools, AStoreOthersCanWriteIsRefusedByBothCommands) {
  // Shows that writing works beforehand and gives the store something to protect, so the refusals
  // below come from the changed mode.
  ASSERT_EQ(Reg({"set", "HKLM\\SOFTWARE\\X", "v", "1"}).status, 0);
  // Mode 0777 lets group and others write, the condition named in the message expected below.
  chmod(store_.c_str(), 0777);
  for (const Result& r : {Reg({"list"}), Reg({"set", "HKLM\\SOFTWARE\\X", "v", "2"}),
                          Tool("qor-register", {QOR_MODULE_FIXTURE_MODULE})}) {
    EXPECT_EQ(r.status, 1);
    // The first phrase is the system's error text, the second the store's own explanation. Both
    // tools print the two together.
    EXPECT_NE(r.output.find("Access is denied"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("is writable by group or others"), std::string::npos) << r.output;
  }
}

TEST_F(Tools, SetGetDeleteExportAndImport) {
  struct Step {
    std::vector<std::string> args;
    int status;
    // An empty text leaves the output unchecked, which suits failing steps, where only the status
    // counts.
    std::string output;  // expected exactly, unless empty
  };
  const std::string file = root_ + "/saved.reg";
  // The steps share one store. Setting -1 must fail and leave Count at 0x2a, which get prints as
  // 42. The file is exported before Count and then the whole key are deleted, so the later get can
  // find 42 only if the import restored it. The lower-case get shows that key and value names
  // ignore case.
  const std::vector<Step> steps = {
      {{"set", "HKCU\\Software\\Maker\\App", "Title", "Осциллограф \"1\""}, 0, ""},
      {{"set", "--dword", "HKCU\\Software\\Maker\\App", "Count", "0x2a"}, 0, ""},
      {{"set", "--expand", "HKCU\\Software\\Maker\\App\\Sub", "@", "%HOME%"}, 0, ""},
      {{"set", "--dword", "HKCU\\Software\\Maker\\App", "Count", "-1"}, 1, ""},
      {{"get", "hkey_current_user\\software\\maker\\app", "title"}, 0, "Осциллограф \"1\"\n"},
      {{"get", "HKCU\\Software\\Maker\\App", "Count"}, 0, "42\n"},
      {{"get", "HKCU\\Software\\Maker\\App\\Sub"}, 0, "%HOME%\n"},
      {{"export", "HKCU\\Software\\Maker", file}, 0, ""},
      {{"delete", "HKCU\\Software\\Maker\\App", "Count"}, 0, ""},
      {{"get", "HKCU\\Software\\Maker\\App", "Count"}, 1, ""},
      {{"delete", "HKCU\\Software\\Maker"}, 0, ""},
      {{"get", "HKCU\\Software\\Maker\\App", "Title"}, 1, ""},
      {{"import", file}, 0, ""},
      {{"get", "HKCU\\Software\\Maker\\App", "Count"}, 0, "42\n"},
      {{"list", "HKCU\\Software\\Maker\\App\\Sub"}, 0,
       "[HKEY_CURRENT_USER\\Software\\Maker\\App\\Sub]\n@=str(2):\"%HOME%\"\n"},
      {{"get", "HKXX\\Software"}, 1, ""},
      {{"frobnicate"}, 1, ""},
  };
  for (const auto& s : steps) {
    const Result r = Reg(s.args);
    // Holds the step's words for the failure message, as the steps share the same check lines.
    std::string shown;
    for (const auto& a : s.args) shown += a + " ";
    EXPECT_EQ(r.status, s.status) << shown << "\n" << r.output;
    if (!s.output.empty()) {
      EXPECT_EQ(r.output, s.output) << shown;
    }
  }
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "; exported by qor-registry");
}

TEST_F(Tools, BatchRunsCommandsWithVariables) {
  const std::string table = root_ + "/t.keys";
  {
    // The inner block closes the file, so its text is on disk before the tool reads it.
    std::ofstream out(table);
    out << "# a comment\n"
        << "set \"HKLM\\SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\Board\" path \"${MODULE_DIR}/board one.so\"\n"
        << "copy --if-exists \"HKLM\\SOFTWARE\\Missing\" \"HKLM\\SOFTWARE\\Other\"\n"
        << "copy \"HKLM\\SOFTWARE\\Ostwind LTD\\Drivers\" \"HKLM\\SOFTWARE\\Copy\"\n";
  }
  Result r = Reg({"batch", table, "MODULE_DIR=/opt/m"});
  ASSERT_EQ(r.status, 0) << r.output;
  // Follows one value through all the steps: the variable is replaced inside quotes, the blank in
  // "board one.so" is kept, and Drivers\2.0\Board arrives as Copy\2.0\Board.
  EXPECT_EQ(Reg({"get", "HKLM\\SOFTWARE\\Copy\\2.0\\Board", "path"}).output, "/opt/m/board one.so\n");
  // The skipped copy must not create its target either.
  EXPECT_EQ(Reg({"list", "HKLM\\SOFTWARE\\Other"}).status, 1);

  r = Reg({"batch", table});  // ${MODULE_DIR} not given
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("t.keys, line 2: ${MODULE_DIR} is not given"), std::string::npos) << r.output;
}

TEST_F(Tools, InstallRegistersEveryModuleAndWritesTheMissingKeys) {
  // A build folder of its own: the real tools, one module.
  const std::string build = root_ + "/build";
  fs::create_directories(build + "/modules");
  // The link lets the script find the tools under the new folder while its modules folder holds
  // only what the test puts there.
  fs::create_directory_symlink(bin_, build + "/bin");
  fs::copy_file(QOR_MODULE_FIXTURE_MODULE, build + "/modules/fixture_module.so");
  // A display library that registered itself under 1.0 only.
  ASSERT_EQ(Reg({"set", "HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\1.0\\LUPEXE", "path", "/opt/m/LupexE.so"}).status,
            0);

  const char* source = std::getenv("QOR_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const Result r = Shell(Quote(std::string(source) + "/scripts/install") + " " + Quote(build));
  ASSERT_EQ(r.status, 0) << r.output;
  // The stored path is that of the copy, which shows that the script registered the module from
  // the folder it was given.
  EXPECT_EQ(Reg({"get", kFixtureKey, "path"}).output, build + "/modules/fixture_module.so\n");
  // The 2.0 key was not set above, so its value must have come from the 1.0 key. LUPEXE1 has no
  // 1.0 key here and must stay absent.
  EXPECT_EQ(Reg({"get", "HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\2.0\\LUPEXE", "path"}).output,
            "/opt/m/LupexE.so\n");
  EXPECT_EQ(Reg({"get", "HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\2.0\\LUPEXE1", "path"}).status, 1);

  // A module that cannot register itself fails the step, after the others.
  fs::copy_file(QOR_MODULE_FIXTURE_REFUSE, build + "/modules/a_refusing.so");
  EXPECT_EQ(Shell(Quote(std::string(source) + "/scripts/install") + " " + Quote(build)).status, 1);
}

// The real step on this build: every module built registers itself.
TEST_F(Tools, InstallRegistersEveryBuiltModule) {
  const char* source = std::getenv("QOR_SOURCE_DIR");
  const char* build = std::getenv("QOR_BUILD_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(build, nullptr);
  const Result r = Shell(Quote(std::string(source) + "/scripts/install") + " " + Quote(build));
  EXPECT_EQ(r.status, 0) << r.output;
  std::error_code ec;
  // With an error code the iterator does not throw; a folder that cannot be read gives an empty
  // loop.
  for (const auto& entry : fs::directory_iterator(std::string(build) + "/modules", ec)) {
    if (entry.path().extension() != ".so") continue;
    // qor-register prints the full, normalised path, so this matches only if QOR_BUILD_DIR is
    // given in that form too.
    EXPECT_NE(r.output.find(entry.path().string() + ": DllRegisterServer succeeded"), std::string::npos)
        << entry.path() << "\n" << r.output;
  }
}

}  // namespace
