#include "cli/command_support.h"

#include "catalogue/file_system.h"
#include "catalogue/path_text.h"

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
    return resolveAgainst(context.workingDirectory, path);
}

SplitPath splitRomPath(const std::string& resolvedPath) {
    const std::size_t separator = lastSeparator(resolvedPath);
    SplitPath split;
    if (separator == std::string::npos) {
        split.directory = std::make_shared<const std::string>(".");
        split.fileName = resolvedPath;
    } else {
        split.directory = std::make_shared<const std::string>(
            separator == 0 ? resolvedPath.substr(0, 1) : resolvedPath.substr(0, separator));
        split.fileName = resolvedPath.substr(separator + 1);
    }
    return split;
}

bool isDirectory(const std::string& path) {
    const auto info = queryFile(path);
    return info && info->kind == FileKind::Folder;
}

bool opensForReading(const std::string& path) {
    const InputFile file = InputFile::open(path);
    const auto info = file ? file.info() : std::nullopt;
    return info && info->kind != FileKind::Folder;
}

bool loadDatabaseForCommand(GameDatabase& database, const std::string& path, CliContext& context,
                            std::string_view command) {
    const DatabaseLoad load = loadDatabase(database, path);
    if (!maySaveOver(load)) {
        context.err << "tolvik-cli " << command << ": " << describeDatabaseLoad(load, path)
                    << "; nothing done, so that none of its games is lost.\n";
        return false;
    }
    return true;
}

}  // namespace tolvik::cli
