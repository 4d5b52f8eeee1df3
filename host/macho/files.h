// Reading a file the loader takes from a user's folder: a whole regular file
// of bounded size, read from the descriptor that was checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mx::macho {

// The largest executable the loader reads.
constexpr std::uint64_t largest_executable = std::uint64_t{256} << 20;

// Reads a whole regular file of at most `largest` bytes into `bytes`; false
// with the reason (naming the file) otherwise. Opening never waits (a named
// pipe is refused, not read) and does not follow a final symbolic link.
bool read_file(const std::filesystem::path& path, std::uint64_t largest,
               std::vector<std::uint8_t>& bytes, std::string& why);

} // namespace mx::macho
