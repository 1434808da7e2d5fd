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

// A standard stream on a UTF-8 path (mode "rb"); empty when the file cannot
// be opened. It has no buffer: the program reads whole blocks (the header,
// the index, an entry), and without a stream buffer each goes from the
// system into its block in one call instead of being copied through the
// buffer first. Outputs are written through OutputFile (output_file.h).
FileStream OpenFileStream(const std::string& path, const char* mode);

// The stream's length in bytes, leaving the position where it was.
std::optional<std::uint64_t> StreamLength(std::FILE* file);

// Moves to an absolute offset; false when the system refuses.
bool SeekStream(std::FILE* file, std::uint64_t offset);

}  // namespace vcl
