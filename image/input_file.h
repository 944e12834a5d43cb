#pragma once
// Opening an input file (a ROM or "Tolvik.bin") for reading.

#include <cstdio>
#include <string>

namespace tolvik {

// The file opened "rb", or null when it does not open or is not a regular file: a folder or a
// device of that name is treated as missing, as it cannot hold a ROM body.
std::FILE* openInputFile(const std::string& path);

}  // namespace tolvik
