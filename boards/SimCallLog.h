// The optional call log of the simulated boards: one line per driver call,
// appended to a file, so that tests see what a program asked of a board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace simboard {

// Appends `line` and a line feed to the file at `path` (nothing when the path
// is empty). Each line is written with one append, so the lines of several
// threads and processes do not mix.
void AppendLogLine(const std::string& path, std::string_view line);

// FNV-1a 64 of the samples' bytes in little-endian order: the block hash of
// the call log.
std::uint64_t HashSamples(const std::int16_t* samples, std::size_t count);

// "%016llx" of a hash.
std::string HashText(std::uint64_t hash);

}  // namespace simboard
