#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vcl {

// One output file, written from start to end: made under a temporary name of
// the tool's own in the output's folder (or, where the system has them, as
// a file with no name yet), written in order, its zero tail added, then
// given its name whole by Close, or dropped. The name therefore always holds
// either what was there before or the complete new output, never a part of
// it; a link of the name is replaced, never followed. Writes go straight to
// the system, with no buffer of the stream's own: the writers hand over
// whole pieces. The program makes one output at a time.
class OutputFile {
 public:
  OutputFile() = default;
  // An output that was neither closed nor removed is dropped: only Close
  // gives a file its name.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the output for `path` (UTF-8); false when it cannot be made, or
  // when what is at `path` may not be replaced: anything but a regular file
  // or a link, a file the user may not write, the open archive or the
  // running executable, as opening it for writing would refuse. Where the
  // output is an unnamed file (Linux), what is at `path` is looked at only
  // when Close gives the name, and a refusal shows there (Refused()).
  bool Create(const std::string& path);

  // Appends the bytes; false when the system did not take them all.
  bool Write(const std::uint8_t* bytes, std::size_t size);

  // Appends up to `size` bytes of `from` at `offset` without their passing
  // through the program, where the system can (Linux: copy_file_range,
  // which also shares the blocks where the file system can); returns how
  // many, 0 when it could not copy any this way (not there, another file
  // system, a failure), and the caller then reads and writes them itself,
  // meeting any failure as the read or the write it is.
  std::uint64_t CopyFrom(std::FILE* from, std::uint64_t offset, std::uint64_t size);

  // Appends `count` zero bytes, the last thing written to a file; false when
  // the system did not take them.
  bool AppendZeros(std::uint64_t count);

  // Gives the complete output its name, replacing what was there; false,
  // and the output dropped, when the system reports that not everything
  // reached it or the name cannot be given.
  bool Close();

  // Drops the output: what is at its name stays as it was.
  void Remove();

  // After a Close that failed: true when the output was complete but what
  // is at its name may not be replaced (see Create), which some systems
  // find only when the name is given.
  bool Refused() const { return refused_; }

 private:
  std::string path_;
  std::string folder_;     // the folder's prefix of path_
  std::string temporary_;  // the temporary name, empty for an unnamed file
  bool refused_ = false;
  std::intptr_t handle_ = -1;  // the system's handle; -1 when not open
};

}  // namespace vcl
