#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

// One output file, written from start to end: created (an existing file of
// the name is replaced), written in order, its zero tail added, then closed
// and kept, or removed when incomplete. Writes go straight to the system,
// with no buffer of the stream's own: the writers hand over whole pieces.
class OutputFile {
 public:
  OutputFile() = default;
  // An output that was neither closed nor removed is closed and removed:
  // only Close keeps a file.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file at `path` (UTF-8) for writing; false when it cannot be
  // created.
  bool Create(const std::string& path);

  // Appends the bytes; false when the system did not take them all.
  bool Write(const std::uint8_t* bytes, std::size_t size);

  // Appends `count` zero bytes, the last thing written to a file; false when
  // the system did not take them.
  bool AppendZeros(std::uint64_t count);

  // Closes the file and keeps it; false when the system reports that not
  // everything reached it.
  bool Close();

  // Closes the file, if it is open, and deletes it.
  void Remove();

 private:
  std::string path_;
  std::intptr_t handle_ = -1;  // the system's handle; -1 when not open
};

}  // namespace vcl
