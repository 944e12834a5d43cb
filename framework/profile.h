#pragma once
// Profile ("ini") files: "[section]" lines and "key=value" lines. Section and key names match without
// regard to case. A missing file, section or key gives the default. Writing one key keeps every other
// line, comment and section as it was, creates the key, section or file as needed, and replaces the
// file safely. Files are written with CR LF; LF and CR LF are read.

#include <string>
#include <string_view>

namespace tolvik::fw {

// The value read as C's atoi-like profile integer: optional sign, decimal digits (or 0x hex);
// `fallback` when the file, section or key is missing.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int fallback,
                         const std::string& file);
// The whole value (no length cut), surrounding blanks trimmed; `fallback` when missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view fallback, const std::string& file);
// False when the file could not be written; the old file is then unchanged.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file);

// The same on text in memory, for the functions above and for tests.
std::string profileLookup(std::string_view text, std::string_view section, std::string_view key,
                          bool* found);
std::string profileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);

}  // namespace tolvik::fw
