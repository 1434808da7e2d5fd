#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// A standard stream on a UTF-8 path (mode "rb", "wb", ...); empty when the
// file cannot be opened. It has no buffer: the program reads and writes
// whole blocks already in memory (the index, an entry, an output), and
// without a stream buffer each goes between the system and its block in one
// call instead of being copied through the buffer first.
FileStream OpenFileStream(const std::string& path, const char* mode);

// The stream's length in bytes, leaving the position where it was.
std::optional<std::uint64_t> StreamLength(std::FILE* file);

// Moves to an absolute offset; false when the system refuses.
bool SeekStream(std::FILE* file, std::uint64_t offset);

// Deletes a file by its UTF-8 path; false when it could not be deleted.
bool RemoveFile(const std::string& path);

}  // namespace vcl
