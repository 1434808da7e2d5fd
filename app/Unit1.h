#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "platform/controls.h"
#include "platform/file_stream.h"
#include "platform/output_file.h"

// The main window. It holds all of the program's logic: the flow around a
// conversion here in app/, the conversion itself in archive/.
class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* Owner);
  ~TForm1() override;

  vcl::TLabel* MessageLabel;
  vcl::TButton* StartButton;
  vcl::TButton* StopButton;
  vcl::TProgressBar* ProgressBar;

  // Output files are named BaseDir + entry name: the executable's own folder.
  std::string BaseDir;
  bool StopRequested = false;
  // True from the first entry to the end message of a conversion.
  bool Converting = false;

  void StartButtonClick(vcl::TObject* Sender);
  void StopButtonClick(vcl::TObject* Sender);
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  void FormDropFiles(vcl::TObject* Sender, const std::vector<std::string>& FileNames);
  bool GetInstallFolder(std::string& folder);

  // The conversion of one chosen archive with its end steps: the beep and
  // the end message, the window back to its prompt.
  void ConvertFile(const std::string& path);
  // False, after saying so, when there is no folder to write to.
  bool OutputFolderKnown();

  // How many output bytes a writer makes before it hands them to the file:
  // small enough that a piece stays in the processor's cache between being
  // made and being written. Measured on make bench's large entries: 64 KiB
  // and 256 KiB alike, 1 MiB a third slower on sounds, 4 MiB slower still.
  // Tests lower it, down to 1, so that every path of the writers meets a
  // piece's end.
  static constexpr std::size_t kOutputPieceSize = 256 * 1024;
  std::size_t OutputPieceSize = kOutputPieceSize;

  // Converts every entry of the archive at `path` into BaseDir.
  void ConvertArchive(const std::string& path);

  // The entry writers. Each gets the entry's bytes as stored (tag included),
  // its index record and its decoded name, and writes one output file;
  // false when the conversion cannot go on (memory could not be obtained,
  // already reported).
  bool WriteRawEntry(const std::uint8_t* entry, const archive::IndexEntry& record, const std::string& name);
  bool WriteCompressedEntry(const std::uint8_t* entry, const archive::IndexEntry& record, const std::string& name);
  bool WriteSoundEntry(const std::uint8_t* entry, const archive::IndexEntry& record, const std::string& name);

  // The record's name as text: at most 12 bytes, up to the first NUL,
  // decoded from code page 932 to UTF-8; nullopt when the system's
  // converter fails.
  static std::optional<std::string> EntryName(const archive::IndexEntry& record);

  // Expands an LZSS stream of packedLength bytes into destination, which
  // holds unpackedSize bytes; stops at the end of either and returns how
  // many bytes it produced. Bytes it does not produce are left as they are,
  // so a caller zeroes only the rest of its buffer instead of all of it.
  static std::size_t LzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                                std::size_t unpackedSize);

  // Writes `count` 16-bit little-endian samples, one per code, to samples,
  // which holds byteSize bytes; never more than byteSize / 2 of them.
  static void ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize);

  static constexpr std::size_t kWaveHeaderSize = 44;
  // The 44-byte RIFF header of a 16-bit PCM file of dataLength codes, built
  // from the sound entry's 16-byte format block.
  static void MakeWaveHeader(const std::uint8_t* formatBlock, std::uint32_t dataLength, std::uint8_t* header);

 private:
  // The output step of the writers, in order: CreateOutputFile, one
  // WriteOutput per piece, then FinishOutputFile with the zero tail. A file
  // that cannot be created, or a write or close the system does not take in
  // full, runs the failure step: the message with the bare name, the
  // incomplete file removed, then the process ends.
  void CreateOutputFile(vcl::OutputFile& file, const std::string& name);
  void WriteOutput(vcl::OutputFile& file, const std::string& name, const std::uint8_t* bytes, std::size_t size);
  void FinishOutputFile(vcl::OutputFile& file, const std::string& name, std::uint64_t zeros);

  // The buffer the writers make their outputs in, a piece at a time:
  // archive::LzssDecoder::kHistory + OutputPieceSize bytes, obtained at
  // first use and kept, so one block serves every entry. nullptr when the
  // memory cannot be obtained, which is already reported with `name`.
  std::uint8_t* OutputBuffer(const std::string& name);
  std::unique_ptr<std::uint8_t[]> outputBuffer_;
  std::size_t outputBufferPieceSize_ = 0;
};

extern TForm1* Form1;

// The window as the form designer lays it out.
const vcl::FormLayout& Form1Layout();
