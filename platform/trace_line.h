#pragma once

#include <string>

namespace vcl {

// Writes "kind: text" and a newline to standard output at once, a newline
// inside the text as the two characters \n, so that each thing a person
// would see stays one line for the scripts that read it.
void WriteTraceLine(const std::string& kind, const std::string& text);

}  // namespace vcl
