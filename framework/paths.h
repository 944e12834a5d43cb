#pragma once
// The process's current directory and path resolution.

#include <string>

namespace tolvik::fw {

std::string GetCurrentDirectory();
// `name` made absolute against the current directory (not required to exist).
std::string GetFullPathName(const std::string& name);
// The program file's name without its folder and extension, from argv[0].
std::string programName(const char* argv0);

}  // namespace tolvik::fw
