// The include rules between the layers hold in the tree, and the check finds
// one broken include of each kind in a small tree of its own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/structure/LayerCheck.h"

namespace fs = std::filesystem;
using qortest::layers::CheckTree;
using qortest::layers::ProgramLayers;
using qortest::layers::Violation;

namespace {

// Runs the layer check twice over: on the real tree with the build's manifest, where no finding is
// expected, and on a small tree written into a temporary folder. The small tree is checked once
// while it keeps the rules and again after broken includes are added, so the second run's findings
// come from those additions. One table supplies both the broken files to write and the findings to
// look for. Reading the manifest has a test of its own, with well-formed, malformed and absent
// input.
std::string Describe(const std::vector<Violation>& found) {
  std::string text;
  for (const Violation& v : found) text += "\n  " + v.message;
  return text;
}

TEST(Layering, TheTreeKeepsItsLayers) {
  std::string error;
  const ProgramLayers layers = qortest::layers::ReadManifest(QOR_LAYERS_MANIFEST, error);
  // Stops here on a read error, because the record is then empty and the checks below would only
  // report its symptoms.
  ASSERT_TRUE(error.empty()) << error;
  // Every program has a logic library; the manifest is not empty by accident.
  ASSERT_GE(layers.logic.size(), 6u) << "the build names fewer logic libraries than programs";
  // A library without sources would give the check nothing to follow, and its rules would pass
  // unexamined.
  for (const auto& library : layers.logic) EXPECT_FALSE(library.sources.empty()) << library.target;

  const std::vector<Violation> found = CheckTree(QOR_SOURCE_ROOT, layers);
  EXPECT_TRUE(found.empty()) << found.size() << " includes break the layering:" << Describe(found);
}

// A tree of a few files: a clean skeleton of every layer and one program,
// and one broken include of each kind.
class LayeringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern is a writable string and root_ is
    // taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "qor-layering-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // With an error code the removal reports failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Replaces a file that already exists, which the test uses to change Helper.h between the two
  // runs. The temporary stream closes at the end of the statement, so the text is on disk before
  // the tree is checked.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  fs::path root_;
};

struct BadInclude {
  const char* file;     // relative to the root
  const char* include;  // the line, as written
  const char* finding;  // what the message says about it
  // When true, the test also adds the file to the sources of prog_logic.
  bool logic;           // a source of the program's logic library
};

// Each row must give exactly one finding, since the test compares the total with the number of
// rows.
const BadInclude kBadIncludes[] = {
    {"sdk/BadSdk.h", "#include \"apps/prog/Logic.h\"", "sdk never includes apps", false},
    {"platform/win32/BadWin.cpp", "#include \"apps/prog/Logic.h\"", "platform never includes apps", false},
    {"libs/display/BadView.cpp", "#include <apps/prog/Logic.h>", "libs never includes apps", false},
    {"boards/BadSim.cpp", "#include \"../apps/prog/Logic.h\"", "boards never includes apps", false},
    {"platform/gdi/BadGdi.cpp", "#include \"sdk/Sdk.h\"", "reaches into sdk", false},
    {"platform/vcl/BadForms.cpp", "#include \"libs/display/View.h\"", "reaches into libs", false},
    {"apps/prog/BadLogicVcl.cpp", "#include \"platform/vcl/Forms.h\"", "reaches the forms layer", true},
    {"apps/prog/BadLogicForms.cpp", "#include \"MainWindow.h\"", "reaches the forms of prog_forms", true},
    {"apps/prog/BadLogicQt.cpp", "#include <QtCore/QString>", "reaches Qt in the logic library prog_logic", true},
};

TEST_F(LayeringFixture, FindsEachKindOfBrokenInclude) {
  // What every layer may include.
  Write("platform/win32/WinTypes.h", "#pragma once\n");
  Write("platform/vcl/Forms.h", "#include <QWidget>\n#include \"platform/win32/WinTypes.h\"\n");
  // Qt is allowed here: no logic source of the small tree reaches this header.
  Write("platform/gdi/WinGdi.h", "#include <QImage>\n");
  Write("platform/gdi/Gdi.cpp", "#include \"WinGdi.h\"\n");
  Write("sdk/Sdk.h", "#include \"platform/win32/WinTypes.h\"\n");
  Write("libs/display/View.h", "#include \"sdk/Sdk.h\"\n#include <vector>\n");
  // The commented includes must not count, including the one that starts a line of its own inside
  // the block comment.
  Write("boards/Sim.cpp",
        "#include \"sdk/Sdk.h\"\n// #include \"apps/prog/Logic.h\"\n/* #include \"apps/prog/Logic.h\"\n"
        "#include <QString> */\n");
  // The standard header queue begins with a lower-case q and must not be taken for Qt.
  Write("apps/prog/Logic.h", "#include \"sdk/Sdk.h\"\n#include \"libs/display/View.h\"\n#include <queue>\n");
  Write("apps/prog/Logic.cpp", "#include \"Logic.h\"\n");
  Write("apps/prog/Helper.h", "#pragma once\n#include \"Logic.h\"\n");
  Write("apps/prog/Deep.cpp", "#include \"Logic.h\"\n#include \"Helper.h\"\n");
  Write("apps/prog/MainWindow.h",
        "#include \"platform/vcl/Forms.h\"\n#include <QString>\n#include \"apps/prog/Logic.h\"\n");
  Write("apps/prog/MainWindow.cpp", "#include \"MainWindow.h\"\n");

  ProgramLayers layers;
  // Only .cpp files are listed; the headers are reached by following their includes.
  layers.logic.push_back({"prog_logic", {root_ / "apps/prog/Logic.cpp", root_ / "apps/prog/Deep.cpp"}});
  layers.forms.push_back({"prog_forms", {root_ / "apps/prog/MainWindow.cpp"}});
  const std::vector<Violation> clean = CheckTree(root_, layers);
  ASSERT_TRUE(clean.empty()) << "the skeleton is clean:" << Describe(clean);

  // One broken include of each kind.
  for (const BadInclude& bad : kBadIncludes) {
    Write(bad.file, std::string("#pragma once\n") + bad.include + "\n");
    if (bad.logic) layers.logic[0].sources.push_back(root_ / bad.file);
  }
  // Qt through a header of the program, two levels below a logic source.
  Write("apps/prog/Helper.h", "#pragma once\n#include \"Logic.h\"\n#include \"Helper2.h\"\n");
  Write("apps/prog/Helper2.h", "#pragma once\n#include <QObject>\n");

  const std::vector<Violation> found = CheckTree(root_, layers);
  // Nine rows and the Qt include in Helper2.h make ten. MainWindow.h itself includes Forms.h and
  // QString, yet BadLogicForms.cpp must still count once.
  EXPECT_EQ(found.size(), std::size(kBadIncludes) + 1) << Describe(found);
  for (const BadInclude& bad : kBadIncludes) {
    const auto it = std::find_if(found.begin(), found.end(),
                                 [&](const Violation& v) { return v.file == bad.file && v.include == bad.include; });
    ASSERT_NE(it, found.end()) << bad.file << ": " << bad.include << " is not found:" << Describe(found);
    // The message names the file, its line and the include as written.
    EXPECT_NE(it->message.find(std::string(bad.file) + ":2: " + bad.include), std::string::npos) << it->message;
    EXPECT_NE(it->message.find(bad.finding), std::string::npos) << it->message;
  }
  const auto deep = std::find_if(found.begin(), found.end(),
                                 [](const Violation& v) { return v.file == "apps/prog/Helper2.h"; });
  ASSERT_NE(deep, found.end()) << Describe(found);
  // The offending header opens the message, and the chain in brackets runs from the logic source
  // to the header that includes it.
  EXPECT_EQ(deep->message,
            "apps/prog/Helper2.h:2: #include <QObject> reaches Qt in the logic library prog_logic "
            "(reached from apps/prog/Deep.cpp -> apps/prog/Helper.h)");
}

TEST(Layering, ManifestOfTheBuild) {
  // The process id keeps test programs running at the same time from sharing one manifest.
  const fs::path manifest = fs::temp_directory_path() / ("qor-layers-" + std::to_string(::getpid()) + ".txt");
  // The two a_logic lines must merge into one library although a forms line stands between them,
  // and the file name with a space must stay whole.
  std::ofstream(manifest) << "logic a_logic /src/apps/a/X.cpp\nforms a_forms /src/apps/a/W.cpp\n"
                             "logic a_logic /src/apps/a/Y Z.cpp\n";
  std::string error;
  const ProgramLayers layers = qortest::layers::ReadManifest(manifest, error);
  EXPECT_TRUE(error.empty()) << error;
  ASSERT_EQ(layers.logic.size(), 1u);
  EXPECT_EQ(layers.logic[0].sources, (std::vector<fs::path>{"/src/apps/a/X.cpp", "/src/apps/a/Y Z.cpp"}));
  ASSERT_EQ(layers.forms.size(), 1u);
  EXPECT_EQ(layers.forms[0].target, "a_forms");

  // A line with no file must be refused with its line number.
  std::ofstream(manifest) << "logic a_logic\n";
  qortest::layers::ReadManifest(manifest, error);
  EXPECT_NE(error.find(":1: not"), std::string::npos) << error;
  // Removing the manifest cleans up and also sets up the last case, a file that cannot be read.
  fs::remove(manifest);
  qortest::layers::ReadManifest(manifest, error);
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace
