#pragma once
// The Windows edge: UTF-8 inside, UTF-16 in every call to the system. Only Windows builds use it.

#include <string>
#include <string_view>

namespace tolvik {

// Bytes that are not UTF-8 become U+FFFD rather than failing the whole path.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace tolvik
