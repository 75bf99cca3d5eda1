// The include rules between the layers of the tree: the board SDK, the
// platform layers, the libraries and the simulated boards never include a
// program's code; the platform layers include neither the SDK nor the
// libraries; a program's logic library includes neither the forms layer
// (platform/vcl, the program's forms) nor Qt, directly or through the
// headers it includes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qortest::layers {

// The sources of the programs' libraries, as the build names them.
struct ProgramLayers {
  struct Library {
    std::string target;                             // vandrel_logic
    std::vector<std::filesystem::path> sources;     // absolute
  };
  std::vector<Library> logic;
  std::vector<Library> forms;
};

// Reads the build's manifest: lines "logic|forms <target> <absolute file>".
// Sets `error` and returns an empty record when it cannot be read.
ProgramLayers ReadManifest(const std::filesystem::path& manifest, std::string& error);

// One broken rule: the file (relative to the root) with its include line as
// written, and what the include reaches.
struct Violation {
  std::string file;
  std::string include;  // "#include <QString>"
  std::string message;  // the whole finding, file and include included
};

// Every broken rule in the tree at `root`, in a stable order.
std::vector<Violation> CheckTree(const std::filesystem::path& root, const ProgramLayers& layers);

}  // namespace qortest::layers
