/*
 * Looks up, reads and replaces files through POSIX calls. Reads and writes carry their own offset,
 * so they don't depend on a shared file position except where the input cannot seek. A TempFile is
 * created beside its target, filled by writeAt, then ended by replaceTarget or discard; both leave
 * it without a handle or a temporary path, so a discard after either finds nothing to do.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/file_system.h"
#include "catalogue/path_text.h"

namespace tolvik {

namespace {

// The casts to off_t below would cut offsets past 2 GiB if it were 32 bits wide.
static_assert(sizeof(off_t) == 8, "file sizes and offsets must be 64-bit");

int fdOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

FileInfo infoFrom(const struct stat& status) {
    FileInfo info;
    if (S_ISREG(status.st_mode)) {
        info.kind = FileKind::Regular;
        info.size = static_cast<uint64_t>(status.st_size);
    } else if (S_ISDIR(status.st_mode)) {
        info.kind = FileKind::Folder;
    } else {
        info.kind = FileKind::Other;
    }
    // Device and inode together identify the file whatever path led to it; lockDatabase compares
    // them to notice that another file has taken the locked one's name.
    info.identity.volume = static_cast<uint64_t>(status.st_dev);
    info.identity.index = static_cast<uint64_t>(status.st_ino);
    return info;
}

// The mode a file created by open(..., 0666) gets, which is what a plain "w" would have given.
mode_t newFileMode() {
    // The mask can only be read by setting it, so the second call puts it back. A mask of 022
    // gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
    const auto slash = lastSeparator(path);
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at position 0 is the root itself, which substr would turn into an empty path.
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

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. After a
// failure, part of the data may already be in the file.
bool writeAllAt(int fd, uint64_t offset, const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t done = ::pwrite(fd, bytes, length, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += done;
        offset += static_cast<uint64_t>(done);
        length -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

std::optional<FileInfo> queryFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Nothing at that path is an answer, given as a default FileInfo; nullopt is kept for
        // lookups that failed.
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileInfo{};
        }
        return std::nullopt;
    }
    return infoFrom(status);
}

InputFile InputFile::open(const std::string& path) {
    int fd;
    do {
        // Non-blocking, so that a FIFO without a writer opens at once instead of waiting for
        // one; the caller looks at the kind before reading. Regular files ignore the flag.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? InputFile() : InputFile(fd);
}

std::optional<FileInfo> InputFile::info() const {
    struct stat status {};
    if (!isOpen() || ::fstat(fdOf(handle_), &status) != 0) {
        return std::nullopt;
    }
    return infoFrom(status);
}

// A count below `length` means the end was reached. An error gives nullopt even when earlier
// rounds had read some bytes.
std::optional<std::size_t> InputFile::readAt(uint64_t offset, void* buffer, std::size_t length) const {
    if (!isOpen()) {
        return std::nullopt;
    }
    char* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t done =
            ::pread(fdOf(handle_), bytes + got, length - got, static_cast<off_t>(offset + got));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A pipe or a terminal cannot seek; it is read from where it stands.
            if (errno == ESPIPE) {
                // The offset plays no part here, so such input has to be read front to back.
                const ssize_t plain = ::read(fdOf(handle_), bytes + got, length - got);
                if (plain < 0 && errno == EINTR) {
                    continue;
                }
                if (plain < 0) {
                    return std::nullopt;
                }
                if (plain == 0) {
                    break;
                }
                got += static_cast<std::size_t>(plain);
                continue;
            }
            return std::nullopt;
        }
        if (done == 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    return got;
}

void InputFile::close() {
    if (isOpen()) {
        ::close(fdOf(handle_));
        handle_ = kNoHandle;
    }
}

bool TempFile::create(const std::string& target) {
    if (isOpen() || target.empty()) {
        return false;
    }
    // The same folder keeps both names on one file system, which rename needs. mkostemp writes the
    // real name over the X's.
    std::string name = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Members are set only once the file exists, so discard never unlinks a name that wasn't
    // created.
    target_ = target;
    path_ = std::move(name);
    handle_ = fd;
    end_ = 0;
    return true;
}

bool TempFile::writeAt(uint64_t offset, const void* data, std::size_t length) {
    // Writing may start at the end or before it, but not beyond, so no gap of zeros arises. With
    // end_ at 100, 20 bytes at 90 move it to 110, while 4 bytes at 10 leave it.
    if (!isOpen() || offset > end_ || !writeAllAt(fdOf(handle_), offset, data, length)) {
        return false;
    }
    if (offset + length > end_) {
        end_ = offset + length;
    }
    return true;
}

bool TempFile::replaceTarget(bool durable) {
    if (!isOpen()) {
        return false;
    }
    const int fd = fdOf(handle_);
    // The data must reach the device before the rename, or a crash could leave the target's name
    // on incomplete content.
    bool ok = !durable || ::fsync(fd) == 0;
    // mkstemp made the file private; give it the mode the file it replaces had.
    if (ok) {
        struct stat old {};
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
        ok = ::fchmod(fd, mode) == 0;
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd) != 0) {
        ok = false;
    }
    // Forgotten even when close failed, so that discard doesn't close a descriptor number that may
    // already belong to another file.
    handle_ = kNoHandle;
    if (ok && ::rename(path_.c_str(), target_.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    // The rename used up the temporary name, so a later discard must not unlink it.
    path_.clear();
    if (durable) {
        syncFolder(target_);
    }
    return true;
}

void TempFile::discard() {
    if (isOpen()) {
        ::close(fdOf(handle_));
        handle_ = kNoHandle;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

std::filesystem::path toFsPath(std::string_view utf8) {
    // POSIX paths are plain bytes, so UTF-8 passes through unconverted both ways.
    return std::filesystem::path(std::string(utf8));
}

std::string fromFsPath(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace tolvik
