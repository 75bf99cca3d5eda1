// A fresh scratch folder of a test's own: /tmp/<prefix>-XXXXXX (below
// TMPDIR when it is set), made by the constructor and removed with
// everything in it by the destructor, also where a test took its owner's
// access rights away.
//
//   qortest::ScratchFolder scratch_{"vandrel-cfg"};   // a fixture's member
//   scratch_.Path()                                   // the folder
//   scratch_ / "vandrel.cfg"                          // a path in it
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qortest {

// Gives the owner every right on `path` and, for a folder, on everything
// below it, so that it can be removed.
inline void GiveOwnerAllRights(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::is_directory(status)) return;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) GiveOwnerAllRights(it->path());
}

// Removes `path` with everything in it, whatever rights a test left on it.
inline void RemoveScratch(const std::filesystem::path& path) {
  if (path.empty()) return;
  GiveOwnerAllRights(path);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// A new, empty folder <temporary folder>/<prefix>-XXXXXX; empty when it could
// not be made (the test is failed then).
inline std::string MakeScratchFolder(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make the scratch folder " << pattern;
    return {};
  }
  return pattern;
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) : path_(MakeScratchFolder(prefix)) {}
  ~ScratchFolder() { RemoveScratch(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder; empty when it could not be made.
  const std::string& Path() const { return path_; }
  bool Made() const { return !path_.empty(); }
  // The path of `name` in the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qortest
