#pragma once
// A small tmpfs of its own, for a device that fills up or turns read-only under a write.
// Mounting needs root: `mounted()` says whether it worked, so a test can skip when it did not.
// Linux only: the Windows build leaves out the tests that use it (#ifndef _WIN32 around them), and
// WebAssembly has no mounts, so there it never mounts and the tests skip.

#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace tolvik::testkit {

class TmpfsMount {
  public:
    // `options` as mount(8) takes them for tmpfs, such as "size=64k".
    TmpfsMount(const std::filesystem::path& directory, const std::string& options)
        : directory_(directory), options_(options) {
        std::filesystem::create_directories(directory_);
#ifndef __EMSCRIPTEN__
        mounted_ =
            ::geteuid() == 0 && ::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options_.c_str()) == 0;
#endif
    }
    ~TmpfsMount() {
#ifndef __EMSCRIPTEN__
        if (mounted_) {
            // Detached, so a file the program left open cannot keep the mount alive.
            ::umount2(directory_.c_str(), MNT_DETACH);
        }
#endif
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const {
        return mounted_;
    }
    const std::filesystem::path& path() const {
        return directory_;
    }
    bool remountReadOnly() {
#ifdef __EMSCRIPTEN__
        return false;
#else
        return mounted_ &&
               ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
#endif
    }

  private:
    std::filesystem::path directory_;
    std::string options_;
    bool mounted_ = false;
};

}  // namespace tolvik::testkit
