/*
 * Gives a test a private directory tied to the lifetime of one object: the constructor makes it,
 * put and get move whole files in and out by name, and the destructor clears it away.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

namespace tolvik::testing {

class TempFolder {
  public:
    TempFolder() {
        static std::atomic<unsigned> counter{0};
        std::random_device seed;
        // The process id keeps parallel test programs apart and the counter keeps folders of one
        // process apart; the random number covers a process id used again.
        const std::string name = "tolvik-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(seed());
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have taken the owner's rights from the folder, and without them its entries
        // could not be removed. The error code keeps a failure here from throwing out of the
        // destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would name the same folder, and the first of the two destroyed would delete it under
    // the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    void put(std::string_view name, std::string_view bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string get(std::string_view name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        // A file that cannot be opened reads as an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What the folder holds, so a test can see that no temporary file was left behind.
    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto& item : std::filesystem::directory_iterator(path_)) {
            result.insert(item.path().filename().string());
        }
        return result;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace tolvik::testing
