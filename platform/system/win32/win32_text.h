#pragma once

// The program's text is UTF-8; Windows takes UTF-16 through its W functions.
// Every call into the system converts at the boundary with these.

#include <string>

namespace vcl::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const wchar_t* utf16, std::size_t length);
std::string Narrow(const std::wstring& utf16);

}  // namespace vcl::win32
