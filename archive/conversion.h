#pragma once

// The converter's entry: every entry of an archive written as a file of its
// own into one folder. It runs on its caller's thread, with one thread of
// its own that writes the pieces of long outputs, and tells the caller what
// happens through a ConversionHost; it never shows anything and never ends
// the process.

#include <cstddef>
#include <cstdint>
#include <string>

namespace archive {

// What became of an archive or of one of its entries.
enum class Outcome {
  Written,              // the entry's file is complete under its name
  OpenError,            // the archive is no regular file, or cannot be opened
  NotAnArchive,         // shorter than its header, or not its magic
  ReadError,            // the index or an entry is not held in full, or a read failed
  OutOfMemory,          // a buffer could not be obtained
  NameConversionError,  // the system's converter of entry names failed
  CannotCreate,         // the entry's file cannot be made under its name
  WriteError,           // the system did not take the whole file
};

// Whether the outcome leaves the folder in a state the conversion must not
// go on from: a file that could not be made or written in full. The caller
// decides what follows; the converter stops.
constexpr bool IsOutputFailure(Outcome outcome) {
  return outcome == Outcome::CannotCreate || outcome == Outcome::WriteError;
}

// Every call of a host comes on the thread that called ConvertEntries, the
// window's, whatever other thread the converter writes on.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;

  // Before each entry: the caller runs its pending events, then answers
  // whether the conversion stops here, before the entry is read.
  virtual bool StopBeforeEntry() = 0;

  // Between the pieces of one entry: the caller may run its events (a
  // window repaints, takes a click); the entry goes on whatever happens.
  virtual void BetweenPieces() {}

  // The number of entries, once the index is read; then one step after each
  // entry that was written.
  virtual void SetProgressMaximum(std::uint16_t entries) = 0;
  virtual void StepProgress() = 0;

  // Every outcome but Written ends the conversion. `subject` is what the
  // outcome concerns: the entry's decoded name for Written, CannotCreate,
  // WriteError and an entry's OutOfMemory; the archive's path otherwise.
  virtual void Report(Outcome outcome, const std::string& subject) = 0;
};

// How many output bytes a writer makes before it hands them to the file:
// small enough that a piece stays in the processor's cache between being
// made and being written. Measured on make bench's large entries: 64 KiB and
// 256 KiB alike, 1 MiB a third slower on sounds, 4 MiB slower still.
constexpr std::size_t kDefaultPieceSize = 256 * 1024;

struct ConversionOptions {
  // Tests lower it, down to 1, so that every path of the writers meets a
  // piece's end.
  std::size_t pieceSize = kDefaultPieceSize;
};

// Converts every entry of the archive at `path` (UTF-8) into the folder
// whose prefix is `folderPrefix` (its path and one separator), in index
// order, until the end, a stop, or an outcome other than Written.
void ConvertEntries(const std::string& path, const std::string& folderPrefix, ConversionHost& host,
                    const ConversionOptions& options = {});

}  // namespace archive
