/*
 * Keeps a last-error code for each thread, translates errno values into such codes and turns codes
 * into English text. FormatMessageA and FormatMessageW take the same path: CheckFlags, then
 * SystemErrorText for the table lookup, then Deliver, which copies the text to the caller's buffer
 * or to newly allocated memory. On failure they return 0 and leave the reason in the last error.
 * Memory handed out by Deliver comes from malloc and is released through LocalFree.
 */
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win32/WinString.h"

namespace {

// One value per thread, so a failure on one thread can't overwrite the code another is about to
// read; a new thread starts at 0.
thread_local DWORD t_lastError = 0;

// Texts are stored without a line ending, which SystemErrorText adds. They are string literals, so
// a pointer to one stays valid for the whole run.
struct SystemMessage {
  DWORD id;
  const char* text;
};

// The standard English texts of the system message table.
constexpr SystemMessage kSystemMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {23, "Data error (cyclic redundancy check)."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015, "The registry is corrupted."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1167, "The device is not connected."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
};

// Returns null for an id the table lacks, such as 7. The search is linear, so the table's order
// doesn't matter to it.
const char* FindMessage(DWORD id) {
  for (const auto& m : kSystemMessages) {
    if (m.id == id) return m.text;
  }
  return nullptr;
}

// Sizes and the returned length count characters of type Char, not bytes, and the length leaves
// out the terminating zero. "Incorrect function." with its line ending is 21 characters, so it
// returns 21 and needs room for 22.
template <typename Char>
DWORD Deliver(DWORD flags, const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  const DWORD length = static_cast<DWORD>(text.size());
  // In this mode `buffer` is really the address of a pointer, which receives the new memory; the
  // caller then owns that memory.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (buffer == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Here `size` is a minimum: for a 21-character text, size 0 allocates 22 characters and size
    // 64 allocates 64.
    const std::size_t count = std::max<std::size_t>(length + 1, size);
    auto* memory = static_cast<Char*>(std::malloc(count * sizeof(Char)));
    if (memory == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(memory, text.data(), length * sizeof(Char));
    memory[length] = 0;
    *reinterpret_cast<Char**>(buffer) = memory;
    return length;
  }
  // Text is never cut short: if it doesn't fit with its terminator, nothing is written. A null
  // buffer gives the same error.
  if (buffer == nullptr || size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.data(), length * sizeof(Char));
  buffer[length] = 0;
  return length;
}

// Accepts only requests for system messages. Flags other than the two tested here pass without an
// error.
bool CheckFlags(DWORD flags) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & (FORMAT_MESSAGE_FROM_STRING)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// Several errno values share one code, so the mapping can't be reversed. It only translates;
// SetLastErrorFromErrno also stores the result.
DWORD WinErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // On Linux EWOULDBLOCK equals EAGAIN, and ENOTSUP equals EOPNOTSUPP, so adding either twin as
    // a case would not compile.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EIO: return ERROR_GEN_FAILURE;
    case ENODEV:
    case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    // An unlisted value still yields an error, the same as EIO, so a nonzero errno never turns
    // into success.
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD SetLastErrorFromErrno() {
  // Must be called right after the failing call, since a later library call may change errno. An
  // errno of 0 stores ERROR_SUCCESS.
  const DWORD e = WinErrorFromErrno(errno);
  SetLastError(e);
  return e;
}

// For an unknown code it leaves `text` untouched and sets no last error; the FormatMessage
// functions do that themselves.
bool win32::SystemErrorText(DWORD error, std::string& text) {
  const char* message = FindMessage(error);
  if (message == nullptr) return false;
  text = message;
  // The line ending counts towards the lengths reported to callers: code 5 gives 17 characters
  // plus 2, so 19.
  text += "\r\n";
  return true;
}

// The source, language and insert arguments are ignored, so a placeholder stays in the text as it
// stands: code 193 still begins with "%1".
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
  if (!CheckFlags(flags)) return 0;
  std::string text;
  if (!win32::SystemErrorText(messageId, text)) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  return Deliver<char>(flags, text, buffer, size);
}

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  if (!CheckFlags(flags)) return 0;
  std::string text;
  if (!win32::SystemErrorText(messageId, text)) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Converted before delivery, so the size check and the returned length count UTF-16 units.
  return Deliver<char16_t>(flags, win32::Utf8ToUtf16(text), buffer, size);
}

// Only for memory obtained from malloc, as in Deliver. Null is allowed, since free ignores it, and
// the null result is the Windows sign of success.
void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}
