#pragma once

// Which file a name leads to, told by the system's identity of the file
// rather than by its name, and the files this process has open for reading.
// An output must never be one of those: with the archive in the tool's
// folder, an entry of the archive's name would otherwise overwrite the file
// being read. The file streams record what they open; the output file asks.
// Only platform/system/ includes this.

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// POSIX: the device and the inode. Windows: the volume's serial number and
// the file's index on it.
struct FileIdentity {
  std::uint64_t volume;
  std::uint64_t file;
  bool operator==(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
};

// `stream` stands for one open reading, from its opening to its closing;
// `path`, where given, is how it was opened, for the file's name.
void NoteOpenForReading(const void* stream, FileIdentity identity, const std::string& path = {});
void ForgetOpenForReading(const void* stream);
bool IsOpenForReading(FileIdentity identity);
// The paths given of the files open for reading.
std::vector<std::string> PathsOpenForReading();

}  // namespace vcl
