#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "platform/path_text.h"
#include "tests/common/files.h"

namespace tolvik::testkit {

class TempFolder {
  public:
    TempFolder() {
        // The process id keeps parallel test processes apart, the counter the folders of one
        // process, and the random part a folder left over by an earlier process with the same id.
        static std::atomic<unsigned> counter{0};
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("tolvik-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // A test may have taken write permission away from the folder or a folder inside it;
        // without it back, the removal would leave them behind.
        std::error_code ignored;
        const auto all = std::filesystem::perms::owner_all;
        std::filesystem::permissions(path_, all, std::filesystem::perm_options::add, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                std::filesystem::permissions(it->path(), all, std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder, and paths in it, as the program takes them: UTF-8 text, whatever the platform.
    std::string pathText() const { return fromFsPath(path_); }
    std::string file(std::string_view name) const { return fromFsPath(path_ / toFsPath(name)); }
    // A path inside the folder whose parent folders exist.
    std::string fileIn(std::string_view relative) const {
        const std::filesystem::path full = path_ / toFsPath(relative);
        std::filesystem::create_directories(full.parent_path());
        return fromFsPath(full);
    }

    void put(std::string_view name, std::string_view bytes) const {
        writeFile(path_ / toFsPath(name), bytes);
    }
    std::string get(std::string_view name) const { return readText(path_ / toFsPath(name)); }
    std::set<std::string> names() const { return namesIn(path_); }

  private:
    std::filesystem::path path_;
};

// A temporary folder that is the current directory while it lives: the program resolves its
// settings file, database and emulator image against the current directory.
class WorkingFolder : public TempFolder {
  public:
    WorkingFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

  private:
    std::filesystem::path previous_;
};

}  // namespace tolvik::testkit
