// The loadable modules (display and spectrum libraries, the settings library,
// the synthesis-module stand-in, the simulated board drivers) export their
// entry points and nothing else: their dynamic tables hold the names the
// hosts look up and no symbol of the code inside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <iterator>
#include <ostream>
#include <string>

#include "tests/support/DynamicSymbols.h"

namespace fs = std::filesystem;

namespace {

// What a host finds in every module: the factory it creates objects through,
// the entry point the loader calls at attach and detach, and the two
// registration entries of the registration tool.
const std::set<std::string> kEntryPoints = {"StaticFactory", "DllMain", "DllRegisterServer", "DllUnregisterServer"};

struct Module {
  const char* name;
  const char* file;
};

// Shown as its name in the tests' names and messages.
void PrintTo(const Module& module, std::ostream* os) { *os << module.name; }

const Module kModules[] = {
    {"LupexE", QOR_MODULE_LUPEXE},
    {"LupexE1", QOR_MODULE_LUPEXE1},
    {"Lupex", QOR_MODULE_LUPEX},
    {"Sigmork", QOR_MODULE_SIGMORK},
    {"QorSettings", QOR_MODULE_QORSETTINGS},
    {"kpx_wavesmith", QOR_MODULE_KPX_WAVESMITH},
    {"simboard_qsb1614u", QOR_MODULE_SIMBOARD_QSB1614U},
    {"simboard_qsb0412m", QOR_MODULE_SIMBOARD_QSB0412M},
    {"simboard_qsbdio8a", QOR_MODULE_SIMBOARD_QSBDIO8A},
    {"simboard_qsb8254t", QOR_MODULE_SIMBOARD_QSB8254T},
    {"simboard_qsbdac2", QOR_MODULE_SIMBOARD_QSBDAC2},
    {"simboard_qsbdio8f", QOR_MODULE_SIMBOARD_QSBDIO8F},
    {"simboard_qsb0824p", QOR_MODULE_SIMBOARD_QSB0824P},
    {"simboard_qsb0408q", QOR_MODULE_SIMBOARD_QSB0408Q},
    {"simboard_qsb0816h", QOR_MODULE_SIMBOARD_QSB0816H},
    {"simboard_qsb1612d", QOR_MODULE_SIMBOARD_QSB1612D},
    {"simboard_kvon7pci", QOR_MODULE_SIMBOARD_KVON7PCI},
    {"simboard_kvon8usb", QOR_MODULE_SIMBOARD_KVON8USB},
    {"simboard_vltr3isa", QOR_MODULE_SIMBOARD_VLTR3ISA},
    {"simboard_trb16x", QOR_MODULE_SIMBOARD_TRB16X},
};

// The module's exports, less what the tool chain adds to every shared object.
std::set<std::string> Exports(const std::string& file) {
  std::set<std::string> names;
  for (const std::string& name : qortest::DynamicSymbols(file, /*demangle=*/false)) {
    if (!qortest::IsToolchainSymbol(name)) names.insert(name);
  }
  return names;
}

std::string Join(const std::set<std::string>& names) {
  std::ostringstream text;
  for (const std::string& name : names) text << "\n  " << name;
  return text.str();
}

// What a module exports beyond its entry points, and which of them it lacks.
struct Difference {
  std::set<std::string> extra;
  std::set<std::string> missing;
};

Difference CompareWithEntryPoints(const std::set<std::string>& exports) {
  Difference d;
  std::set_difference(exports.begin(), exports.end(), kEntryPoints.begin(), kEntryPoints.end(),
                      std::inserter(d.extra, d.extra.end()));
  std::set_difference(kEntryPoints.begin(), kEntryPoints.end(), exports.begin(), exports.end(),
                      std::inserter(d.missing, d.missing.end()));
  return d;
}

class ModuleExports : public ::testing::TestWithParam<Module> {};

TEST_P(ModuleExports, OnlyTheEntryPoints) {
  const Module& module = GetParam();
  const std::set<std::string> exports = Exports(module.file);
  ASSERT_FALSE(exports.empty()) << "nm found nothing in " << module.file;
  const Difference d = CompareWithEntryPoints(exports);
  EXPECT_TRUE(d.extra.empty()) << module.file << " exports " << d.extra.size() << " names beyond its entry points:"
                               << Join(d.extra);
  EXPECT_TRUE(d.missing.empty()) << module.file << " does not export:" << Join(d.missing);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleExports, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& info) { return std::string(info.param.name); });

// A module the build adds to the modules' folders is checked here too.
TEST(ModuleExportsList, NamesEveryBuiltModule) {
  std::set<std::string> listed;
  for (const Module& module : kModules) listed.insert(fs::path(module.file).filename().string());
  std::stringstream folders(QOR_MODULES_FOLDERS);
  std::string folder;
  std::set<std::string> unlisted;
  while (std::getline(folders, folder, ':')) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const fs::path& file = entry.path();
      if (file.extension() == ".so" && !listed.count(file.filename().string())) unlisted.insert(file.string());
    }
  }
  EXPECT_TRUE(unlisted.empty()) << "modules without a list of exports here:" << Join(unlisted);
}

// The check sees a name too many and one too few: two fixture modules of the
// component tests, built without an export list, one with an export of its
// own, one without a factory.
TEST(ModuleExportsCheck, FindsAStrayAndAMissingName) {
  const std::set<std::string> stray = Exports(QOR_MODULE_COMPONENT_FIXTURE);
  ASSERT_FALSE(stray.empty());
  const Difference withStray = CompareWithEntryPoints(stray);
  EXPECT_EQ(withStray.extra, std::set<std::string>{"FixtureAttachCount"});
  EXPECT_TRUE(withStray.missing.empty()) << Join(withStray.missing);

  const std::set<std::string> lacking = Exports(QOR_MODULE_COMPONENT_FIXTURE_NOFACTORY);
  ASSERT_FALSE(lacking.empty());
  const Difference withGap = CompareWithEntryPoints(lacking);
  EXPECT_TRUE(withGap.extra.empty()) << Join(withGap.extra);
  EXPECT_EQ(withGap.missing, std::set<std::string>{"StaticFactory"});
}

}  // namespace
