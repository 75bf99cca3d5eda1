// Path rules of the recorder's files: "/" separates levels (a backslash is a
// character of a name), a relative path is completed against the current
// folder, the root of a path is the mount point of its volume and is never
// created, and the missing folder levels below it are created one by one.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace strommel {

// `path` completed against `folder` when it is relative; unchanged when it is
// absolute or empty.
std::string CompletePathAgainst(const std::string& path, const std::string& folder);
// `path` completed against the current folder.
std::string CompletePath(const std::string& path);

// The mount point that holds the (completed) path; empty when it cannot be
// found.
std::string PathRoot(const std::string& completedPath);

// The folder part of a path: up to its last "/" (excluded), "/" for a file in
// the root folder; empty when the path has no "/".
std::string FolderOf(const std::string& path);

// Creates the missing folder levels of `completedPath` below `root`, top down.
// A level that exists as a folder passes. Returns 0, or the Windows error of the first
// level that could not be made; `created` (when given) receives the levels
// this call created, top down.
DWORD CreateMissingLevels(const std::string& completedPath, const std::string& root,
                          std::vector<std::string>* created = nullptr);

}  // namespace strommel
