/*
 * Builds the text for a conversion outcome: a fixed line ending in a newline, then the subject.
 */
#include "app/conversion_messages.h"

std::string ConversionMessage(archive::Outcome outcome, const std::string& subject) {
  using archive::Outcome;
  switch (outcome) {
    case Outcome::Written:
      return std::string();
    // One text serves both; the subject, archive path or entry name, tells them apart.
    case Outcome::OpenError:
    case Outcome::CannotCreate:
      return kOpenErrorText + subject;
    case Outcome::NotAnArchive:
      return kNotConvertibleText + subject;
    case Outcome::ReadError:
      return kReadErrorText + subject;
    case Outcome::OutOfMemory:
      return kOutOfMemoryText + subject;
    case Outcome::NameConversionError:
      return kNameConversionErrorText + subject;
    case Outcome::WriteError:
      return kWriteErrorText + subject;
  }
  // Reached only by a value outside the enumerators.
  return std::string();
}
