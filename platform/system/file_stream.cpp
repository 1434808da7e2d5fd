/*
 * Drops the stream's reading record before fclose frees the pointer for reuse.
 */
#include "platform/system/file_stream.h"

#include "platform/system/file_identity.h"

namespace vcl {

void FileCloser::operator()(std::FILE* file) const {
  ForgetOpenForReading(file);
  std::fclose(file);
}

}  // namespace vcl
