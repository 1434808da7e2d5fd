#pragma once

// Where the writers put an entry: the output folder with the one buffer its
// outputs are made in, and the output step every writer goes through.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/conversion.h"
#include "archive/lzss_format.h"
#include "platform/system/output_file.h"

namespace archive {

// The output folder of one conversion, with the buffers its writers share
// and the host they let run between the pieces of an entry.
class OutputFolder {
 public:
  OutputFolder(std::string prefix, std::size_t pieceSize, ConversionHost& host);

  const std::string& Prefix() const { return prefix_; }
  std::size_t PieceSize() const { return pieceSize_; }

  // The buffer the writers make their outputs in, a piece at a time:
  // kBufferHistory + PieceSize() bytes, obtained at first use and kept, so
  // one block serves every entry; nullptr when the memory cannot be had.
  // The decoder keeps the output's last ring-full before each piece.
  static constexpr std::size_t kBufferHistory = lzss::kRingSize;
  std::uint8_t* Buffer();
  // The decoder's buffer of a "B1" entry's stream, as large as it asks;
  // also obtained at first use and kept.
  std::uint8_t* StreamBuffer();

  // After each piece of an entry that takes more than one.
  void BetweenPieces() { host_.BetweenPieces(); }

 private:
  std::string prefix_;
  std::size_t pieceSize_;
  ConversionHost& host_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::unique_ptr<std::uint8_t[]> streamBuffer_;
};

// One output file, from its creation to its completion. A name that would
// leave the folder is a file that cannot be created, like any other. A write
// the system does not take in full removes the incomplete file: nothing
// passes for the entry that is not all of it.
class EntryOutput {
 public:
  EntryOutput(OutputFolder& folder, const std::string& name) : folder_(folder), name_(name) {}

  // Written when the file is there to write into; CannotCreate otherwise.
  Outcome Create();
  // False, the file removed, when the system did not take the bytes. Each
  // piece after the first lets the host run its events first.
  bool Write(const std::uint8_t* bytes, std::size_t size);
  // The system's file, for a copy inside the system.
  vcl::OutputFile& File() { return file_; }
  // Drops the file: what is at the name stays as it was.
  void Drop() { file_.Remove(); }
  // The zero tail, then the file kept: Written, or WriteError with the file
  // removed.
  Outcome Finish(std::uint64_t zeros);

 private:
  OutputFolder& folder_;
  const std::string& name_;
  vcl::OutputFile file_;
  bool written_ = false;  // a piece is out
};

}  // namespace archive
