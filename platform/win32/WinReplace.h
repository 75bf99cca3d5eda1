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
// - What the target is when it is no regular file (after the links) is the
//   caller's choice: replaced by a regular file (documents, pictures), or
//   kept (a user's settings): a device is written in place, and a named pipe
//   or a socket is refused (ESPIPE).
//
// Reading a file whole, as every reader of a user's settings or of the
// registry store does:
//
//   std::string text;
//   if (!win32::ReadSmallFile(path, text)) report(win32::ReadProblemText(errno));
//
// The open never waits (a named pipe or a socket is a file that cannot be
// opened: ESPIPE), and at most kSmallFileLimit bytes are read (a longer file,
// or a device that does not end within it, cannot be read: EFBIG).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

namespace win32 {

// What a save does with a target that is no regular file.
enum class NotRegular {
  Replace,  // a regular file takes its place
  Keep,     // a device is written in place; a named pipe or socket is refused (ESPIPE)
};

// Writes `data` as the whole new content of `path`. A file that did not exist
// is made with `newFileMode` less the umask (0666 for documents, 0600 for a
// private store).
QOR_PLATFORM_API bool WriteFileReplacing(const std::string& path, std::string_view data, unsigned newFileMode = 0666,
                                         NotRegular notRegular = NotRegular::Replace);

// The most a small file may hold: 16 MiB.
constexpr std::size_t kSmallFileLimit = std::size_t{16} << 20;

// Opens `path` for reading without ever waiting for a writer, a device or a
// peer: the descriptor, or -1 with errno (ESPIPE for a named pipe or a
// socket). The descriptor stays non-blocking: a device that has nothing to
// give at once is a read error (EAGAIN).
QOR_PLATFORM_API int OpenSmallFile(const char* path, int extraFlags = 0);
// Reads what is left of the opened file, at most `limit` bytes; false with
// errno (EFBIG when there is more) and `out` empty on failure.
QOR_PLATFORM_API bool ReadOpenedSmallFile(int fd, std::string& out, std::size_t limit = kSmallFileLimit);
// Both: the whole file; false with errno and `out` empty when it cannot be
// opened or read.
QOR_PLATFORM_API bool ReadSmallFile(const char* path, std::string& out, std::size_t limit = kSmallFileLimit);
// Why a small file could not be opened or read, after errno: "it is a named
// pipe or a socket", "it is longer than 16 MiB", or the system's text.
QOR_PLATFORM_API std::string ReadProblemText(int error);
// Why a file could not be saved, after errno: "it is a named pipe or a
// socket", or the system's text.
QOR_PLATFORM_API std::string SaveProblemText(int error);

}  // namespace win32
