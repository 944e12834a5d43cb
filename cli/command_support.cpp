#include "cli/command_support.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tolvik::cli {

int usageError(CliContext& context, const CommandUsage& usage, std::string_view problem) {
    context.err << "tolvik-cli " << usage.name << ": " << problem << "\n"
                << "Usage: " << usage.synopsis << "\n"
                << "Run \"tolvik-cli " << usage.name << " --help\" for more.\n";
    return kExitUsage;
}

int printHelp(CliContext& context, const CommandUsage& usage) {
    context.out << "Usage: " << usage.synopsis << "\n\n" << usage.details;
    return kExitOk;
}

std::string resolvePath(const CliContext& context, const std::string& path) {
    if (context.workingDirectory.empty() || std::filesystem::path(path).is_absolute()) {
        return path;
    }
    return (std::filesystem::path(context.workingDirectory) / path).string();
}

SplitPath splitRomPath(const std::string& resolvedPath) {
    const std::size_t separator = resolvedPath.find_last_of(kPathSeparator);
    SplitPath split;
    if (separator == std::string::npos) {
        split.directory = std::make_shared<const std::string>(".");
        split.fileName = resolvedPath;
    } else {
        split.directory = std::make_shared<const std::string>(
            separator == 0 ? std::string(1, kPathSeparator) : resolvedPath.substr(0, separator));
        split.fileName = resolvedPath.substr(separator + 1);
    }
    return split;
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool opensForReading(const std::string& path) {
    if (isDirectory(path)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    std::fclose(file);
    return true;
}

bool loadDatabaseForCommand(GameDatabase& database, const std::string& path, CliContext& context,
                            std::string_view command) {
    std::error_code error;
    const bool present = std::filesystem::exists(path, error);
    if (!present || isDirectory(path)) {
        return true;
    }
    if (!loadDatabase(database, path)) {
        context.err << "tolvik-cli " << command << ": can't read the database " << path
                    << "; nothing done, so that none of its games is lost.\n";
        return false;
    }
    return true;
}

}  // namespace tolvik::cli
