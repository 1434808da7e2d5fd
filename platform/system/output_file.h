#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace vcl {

// What became of a step of an output file. Each failure says which step
// the system refused; the caller decides what the user is told.
enum class OutputStatus {
  Done,
  NotCreated,  // the file cannot be made under its name in the folder
  Refused,     // what is at the name may not be replaced (see Create)
  NotWritten,  // the system did not take all the bytes
  NotClosed,   // the system reported at closing that not everything reached
               // the file, or the complete file could not be given its name
};

// The folder a conversion writes into, opened once when the conversion
// starts: every output is made, named, renamed and removed relative to it,
// never through its path again, so a folder renamed or swapped for a link
// meanwhile receives nothing in its place (Windows also holds it open so
// that it cannot be renamed or replaced while it is written).
class OutputFolderHandle {
 public:
  // `prefix` names files in the folder: its path and one separator (UTF-8).
  explicit OutputFolderHandle(const std::string& prefix);
  ~OutputFolderHandle();
  OutputFolderHandle(const OutputFolderHandle&) = delete;
  OutputFolderHandle& operator=(const OutputFolderHandle&) = delete;

 private:
  friend class OutputFile;
  std::intptr_t handle_ = -1;  // the system's handle of the folder; -1 when not open
  // Windows: whether a file in the folder takes a second name (a hard
  // link), which its file system may or may not say: 0 not known yet, 1
  // yes, -1 no.
  int links_ = 0;
  // Windows: the serial number of the folder's volume, which its files share.
  std::uint64_t volume_ = 0;
  // Windows: whether the folder's file system keeps sparse files.
  bool sparse_ = false;
};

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

  // Starts the output `name` (a single name that stays inside the folder,
  // UTF-8) in `folder`, which outlives it. NotCreated when the system will
  // not make it: no folder, no room or permission, a name the system is
  // known not to take (Windows), found here before anything is written; a
  // name that only the folder's file system refuses (FAT on Linux) shows
  // when Close gives it. Refused when what is
  // at the name may not be replaced: anything but a regular file or a link,
  // a file the user may not write, the open archive or the running
  // executable (also under another spelling of its name where the folder's
  // file system does not tell them apart), as opening it for writing would
  // refuse. Where the output is an unnamed file (Linux), what is at the
  // name is looked at only when Close gives the name, and a refusal shows
  // there.
  OutputStatus Create(OutputFolderHandle& folder, const std::string& name);

  // Appends the bytes; NotWritten when the system did not take them all.
  OutputStatus Write(const std::uint8_t* bytes, std::size_t size);

  // Appends up to `size` bytes of `from` at `offset` without their passing
  // through the program, where the system can (Linux: copy_file_range,
  // which also shares the blocks where the file system can); returns how
  // many, 0 when it could not copy any this way (not there, another file
  // system, a failure), and the caller then reads and writes them itself,
  // meeting any failure as the read or the write it is.
  std::uint64_t CopyFrom(std::FILE* from, std::uint64_t offset, std::uint64_t size);

  // Appends `count` zero bytes; may be called more than once, after the
  // last Write. NotWritten when the system did not take them.
  OutputStatus AppendZeros(std::uint64_t count);

  // Gives the complete output its name, replacing what was there. On any
  // failure the output is dropped and what is at the name stays: Refused
  // (see Create), NotCreated when the system does not take the name, or
  // NotClosed.
  OutputStatus Close();

  // Drops the output: what is at its name stays as it was.
  void Remove();

 private:
  OutputFolderHandle* folder_ = nullptr;
  std::string name_;
  std::string temporary_;      // the temporary name, empty for an unnamed file
  std::intptr_t handle_ = -1;  // the system's handle; -1 when not open
};

// Starts `work` on a thread of its own, which writes into outputs while the
// thread that makes them goes on. The stop signals are never taken on it:
// the thread that makes and names the outputs holds them while a temporary
// name comes to be, which would not keep them off a thread that takes them.
// Throws std::system_error, as std::thread does, when the system starts
// none.
std::thread StartWritingThread(std::function<void()> work);

}  // namespace vcl
