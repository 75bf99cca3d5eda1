// Replacing a file whole: the one way every writer of a user's settings,
// data, presets or registry hive puts a new version of a file in place.
//
//   if (!win32::WriteFileReplacing(path, text)) report(errno);
//
// The data goes to a new file beside the target, reaches the disk, takes the
// old file's mode and (as far as the process may give them) its owner and
// group, and is renamed over the target; the folder is then flushed so that
// the rename survives a crash too. Readers see the old file or the new one,
// never a part of either.
//
// - A symbolic link stays a link: the file it points to is replaced.
// - A file with more than one link, and a file whose folder takes no new file
//   (no right to add to it, a full disk for a file no larger than the old one,
//   a mount point), is written in place: truncated, written and flushed.
// - A file the process may not write is refused (EACCES or EROFS) and stays
//   as it is, whatever its folder allows.
// - On any failure the target is as it was, no temporary file is left, and
//   errno (and the last error) tells why.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

namespace win32 {

// Writes `data` as the whole new content of `path`. A file that did not exist
// is made with `newFileMode` less the umask (0666 for documents, 0600 for a
// private store).
QOR_PLATFORM_API bool WriteFileReplacing(const std::string& path, std::string_view data, unsigned newFileMode = 0666);

}  // namespace win32
