#include <iconv.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/system/os.h"

namespace vcl::os {

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

CharacterDecoding DecodeShiftJisCharacter(const unsigned char* bytes, std::size_t length, std::string& utf8) {
  // One converter for the life of the process once it is open; names are
  // decoded one character at a time, so the state is reset before each. An
  // open that failed (no memory, no conversion modules) is tried again at
  // the next character, never taken for the answer.
  static const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);
  static iconv_t converter = kNotOpen;
  if (converter == kNotOpen) converter = iconv_open("UTF-8", "CP932");
  if (converter == kNotOpen) return CharacterDecoding::ConverterFailed;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);

  char in[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = length;
  std::size_t outLeft = sizeof out;
  if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    // Only these two say that the bytes are no character; anything else is
    // the converter's own failure.
    return errno == EILSEQ || errno == EINVAL ? CharacterDecoding::NotACharacter : CharacterDecoding::ConverterFailed;
  }
  if (inLeft != 0) return CharacterDecoding::NotACharacter;
  utf8.append(out, outPtr - out);
  return CharacterDecoding::Decoded;
}

}  // namespace vcl::os
