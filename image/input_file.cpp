/*
 * Checks the kind on the open stream rather than on the path, so the answer is about the very file
 * returned.
 */
#include "image/input_file.h"

#include <sys/stat.h>

namespace tolvik {

std::FILE* openInputFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return nullptr;
    }
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace tolvik
