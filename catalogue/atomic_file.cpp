#include "catalogue/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvik {

namespace {

// The mode a file created by open(..., 0666) gets, which is what a plain "w" would have given.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself survive a crash; a failure here does not undo the replacement.
void syncFolder(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AtomicFile::AtomicFile(std::string targetPath, bool durable)
    : target_(std::move(targetPath)), durable_(durable) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_ && !temp_.empty()) {
        ::unlink(temp_.c_str());
    }
}

bool AtomicFile::open() {
    if (fd_ >= 0 || committed_ || target_.empty()) {
        return false;
    }
    // Beside the target, so the rename stays within one file system.
    std::string name = target_ + ".tmp-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    fd_ = fd;
    temp_ = std::move(name);
    return true;
}

bool AtomicFile::write(const void* data, std::size_t length) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t left = length;
    while (left > 0) {
        const ssize_t done = ::write(fd_, bytes, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            return false;
        }
        bytes += done;
        left -= static_cast<std::size_t>(done);
    }
    size_ += length;
    return true;
}

bool AtomicFile::overwrite(uint64_t offset, const void* data, std::size_t length) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    if (offset > size_ || length > size_ - offset) {
        failed_ = true;  // only bytes already written can be replaced
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t left = length;
    uint64_t at = offset;
    while (left > 0) {
        const ssize_t done = ::pwrite(fd_, bytes, left, static_cast<off_t>(at));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            return false;
        }
        bytes += done;
        at += static_cast<uint64_t>(done);
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0 || committed_) {
        return false;
    }
    bool ok = !failed_;
    if (ok && durable_ && ::fsync(fd_) != 0) {
        ok = false;
    }
    // mkstemp made the file private; give it the mode the file it replaces had.
    struct stat old {};
    if (ok) {
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
        ok = ::fchmod(fd_, mode) == 0;
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd_) != 0) {
        ok = false;
    }
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        failed_ = true;
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    committed_ = true;
    if (durable_) {
        syncFolder(target_);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view content, bool durable) {
    AtomicFile file(path, durable);
    return file.open() && file.write(content.data(), content.size()) && file.commit();
}

bool readWholeFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Sized from the file up front, so a large file is read without growing the string step by
    // step; reading goes on past that size in case the file grew meanwhile.
    struct stat info {};
    std::size_t capacity = 65536;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    }
    std::string bytes(capacity, '\0');
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (ok) {
        bytes.resize(used);
        content.swap(bytes);
    }
    return ok;
}

}  // namespace tolvik
