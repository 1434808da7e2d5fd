#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

// Closes the stream, and for a reading one forgets that it was open.
struct FileCloser {
  void operator()(std::FILE* file) const;
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// A standard stream on a UTF-8 path (mode "rb", or "wb" for tests); empty
// when the file cannot be opened. For reading, only a regular file is
// opened: a folder, a FIFO or a device gives an empty stream at once,
// without a read and without waiting; while the stream is open, no output
// file replaces it. It has no buffer: the program reads whole blocks (the header,
// the index, an entry), and without a stream buffer each goes from the
// system into its block in one call instead of being copied through the
// buffer first. Outputs are written through OutputFile (output_file.h).
FileStream OpenFileStream(const std::string& path, const char* mode);

// The stream's length in bytes, leaving the position where it was.
std::optional<std::uint64_t> StreamLength(std::FILE* file);

// Moves to an absolute offset; false when the system refuses.
bool SeekStream(std::FILE* file, std::uint64_t offset);

}  // namespace vcl
