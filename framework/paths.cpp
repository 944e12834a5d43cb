#include "framework/paths.h"

#include <filesystem>
#include <system_error>

namespace tolvik::fw {

namespace fs = std::filesystem;

std::string GetCurrentDirectory() {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string() : current.string();
}

std::string GetFullPathName(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    fs::path full(name);
    if (!full.is_absolute()) {
        std::error_code ec;
        const fs::path current = fs::current_path(ec);
        if (ec) {
            return {};
        }
        full = current / full;
    }
    full = full.lexically_normal();
    // "a/b/.." normalises to "a/"; a folder is named without its trailing separator, except the root.
    if (full.has_relative_path() && !full.has_filename()) {
        full = full.parent_path();
    }
    return full.string();
}

std::string programName(const char* argv0) {
    if (argv0 == nullptr) {
        return {};
    }
    return fs::path(argv0).stem().string();
}

}  // namespace tolvik::fw
