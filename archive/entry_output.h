#pragma once

// Where the writers put an entry: the output folder, and the output step
// every writer goes through.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/conversion.h"
#include "archive/piece_writer.h"
#include "platform/system/output_file.h"

namespace archive {

// The output folder of one conversion, with the writing of its outputs'
// pieces and the host its writers let run between the pieces of an entry.
class OutputFolder {
 public:
  // The folder is opened here, once for the whole conversion. Outputs are
  // handed over in pieces of `pieceSize` bytes, none larger than
  // `pieceRoom` (the block the writers make them in).
  OutputFolder(const std::string& prefix, std::size_t pieceSize, std::size_t pieceRoom, ConversionHost& host);

  vcl::OutputFolderHandle& Handle() { return handle_; }
  std::size_t PieceSize() const { return pieceSize_; }

  // The writing of the pieces, beside the making of the next for long
  // outputs, from buffers of its own of `pieceRoom` bytes.
  PieceWriter& Pieces() { return pieces_; }

  // After each piece of an entry that takes more than one.
  void BetweenPieces() { host_.BetweenPieces(); }

 private:
  vcl::OutputFolderHandle handle_;
  std::size_t pieceSize_;
  ConversionHost& host_;
  PieceWriter pieces_;
};

// One output file, from its creation to its completion, and what became of
// it: Written until a step fails, then that step's outcome, which the writer
// returns. A name that would leave the folder is a file that cannot be
// created, like any other. Every failure removes the incomplete file:
// nothing passes for the entry that is not all of it.
class EntryOutput {
 public:
  EntryOutput(OutputFolder& folder, const std::string& name) : folder_(folder), name_(name) {}
  // Nothing is written into the file any more once it is gone.
  ~EntryOutput();
  EntryOutput(const EntryOutput&) = delete;
  EntryOutput& operator=(const EntryOutput&) = delete;

  // True when the file is there to write into; else CannotCreate.
  bool Create();
  // The same for an output of `bytes` written in pieces of at most
  // PieceSize() bytes (the first of a sound also its header): they go
  // through the folder's piece writer, so that each is written beside the
  // making of the next when there is more than one (PieceWriter::Reserve
  // must have succeeded).
  bool CreateInPieces(std::uint64_t bytes);
  // False when the system did not take the bytes (WriteError; for pieces
  // written beside: these, or any before them). Each piece after the first
  // lets the host run its events first.
  bool Write(const std::uint8_t* bytes, std::size_t size);
  // The system's file, for a copy inside the system.
  vcl::OutputFile& File() { return file_; }
  // Drops the file, what is at the name staying as it was, for a reason
  // of the entry's own (a read that failed); returns that outcome.
  Outcome Drop(Outcome why);
  // The zero tail, the host running its events between its steps, then
  // the file kept under its name: Written, or the outcome of the step that
  // failed.
  Outcome Finish(std::uint64_t zeros);

  Outcome Result() const { return outcome_; }

 private:
  // Records a step of the system's; false, the file removed, on a failure.
  bool Took(vcl::OutputStatus status);

  OutputFolder& folder_;
  const std::string& name_;
  vcl::OutputFile file_;
  Outcome outcome_ = Outcome::Written;
  bool written_ = false;   // a piece is out
  bool inPieces_ = false;  // written through the folder's piece writer
  // The last piece's write on the piece writer's side, read here once it
  // has said a piece was not taken.
  vcl::OutputStatus pieceStatus_ = vcl::OutputStatus::Done;
};

}  // namespace archive
