#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace tolvik {

namespace {

// What each errno means for the user; any other is FileError::Other.
constexpr CauseOf<int> kErrnoCauses[] = {
    {ENOENT, FileError::NotFound},   {ENOTDIR, FileError::NotFound},  {EISDIR, FileError::IsFolder},
    {EACCES, FileError::Permission}, {EPERM, FileError::Permission},  {ENOSPC, FileError::DiskFull},
    {EDQUOT, FileError::DiskFull},   {EFBIG, FileError::DiskFull},    {EBUSY, FileError::InUse},
    {ETXTBSY, FileError::InUse},     {EWOULDBLOCK, FileError::InUse}, {EROFS, FileError::ReadOnlyDevice},
    {ENXIO, FileError::NotAFile},
};

// Notes the cause errno gives for the call that just failed; gives false, for the caller's return.
bool noteErrno() {
    const int error = errno;
    noteFileError(causeOf(kErrnoCauses, error));
    errno = error;
    return false;
}

// Writes all of `length` bytes, going on after interrupted and partial writes.
bool writeAll(int fd, const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t done = ::write(fd, bytes, length);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return noteErrno();
        }
        bytes += done;
        length -= static_cast<std::size_t>(done);
    }
    return true;
}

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
    info.identity.volume = static_cast<uint64_t>(status.st_dev);
    info.identity.index = static_cast<uint64_t>(status.st_ino);
    return info;
}

#ifdef __EMSCRIPTEN__
// emscripten's umask is its own number that starts at 0777 (every file made would get mode 000)
// and never reaches the host: start it at node's mask, or at the usual 022 in a browser.
// clang-format off
EM_JS(int, hostUmask, (), {
    return (typeof process === 'object' && typeof process.umask === 'function') ? process.umask() : 0o22;
});
// clang-format on
const bool umaskFromHost = (::umask(static_cast<mode_t>(hostUmask())), true);
#endif

// The mode a file created by open(..., 0666) gets, which is what a plain "w" would have given.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
    const auto slash = lastSeparator(path);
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

// pread and pwrite. emscripten's, on node's files, hand the offset on as a 32-bit number, so past
// 2 GiB they read and write at the wrong place; there a seek and a plain read or write do it (the
// module has a single thread).
ssize_t readAtOffset(int fd, void* buffer, std::size_t length, uint64_t offset) {
#ifdef __EMSCRIPTEN__
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return -1;
    }
    return ::read(fd, buffer, length);
#else
    return ::pread(fd, buffer, length, static_cast<off_t>(offset));
#endif
}

ssize_t writeAtOffset(int fd, const void* data, std::size_t length, uint64_t offset) {
#ifdef __EMSCRIPTEN__
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return -1;
    }
    return ::write(fd, data, length);
#else
    return ::pwrite(fd, data, length, static_cast<off_t>(offset));
#endif
}

ssize_t writePiecesAtOffset(int fd, const iovec* pieces, int count, uint64_t offset) {
#ifdef __EMSCRIPTEN__
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return -1;
    }
    return ::writev(fd, pieces, count);
#else
    return ::pwritev(fd, pieces, count, static_cast<off_t>(offset));
#endif
}

bool writeAllAt(int fd, uint64_t offset, const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t done = writeAtOffset(fd, bytes, length, offset);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return noteErrno();
        }
        bytes += done;
        offset += static_cast<uint64_t>(done);
        length -= static_cast<std::size_t>(done);
    }
    return true;
}

// The short name of a temporary file: its own, not the target's plus something, which could pass
// the file-name limit; hidden, as nobody needs to see it.
constexpr const char* kTempPrefix = ".tolvik-";

std::string uniqueSuffix() {
    static unsigned counter = 0;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    uint64_t rest = (uint64_t{static_cast<unsigned>(::getpid())} << 32) ^
                    (uint64_t{++counter} * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(::time(nullptr));
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix.push_back(digits[rest % 36]);
        rest /= 36;
    }
    return suffix;
}

// The names of temporary files that exist now, for the signal handler to remove. A fixed table
// of pointers, as a handler may neither allocate nor lock; a program writes one or two at a time.
constexpr std::size_t kTempSlots = 16;
std::atomic<char*> liveTemps[kTempSlots];

void removeTempsAndRaise(int signal) {
    for (auto& slot : liveTemps) {
        if (char* name = slot.load()) {
            ::unlink(name);
        }
    }
    // Then end as the signal would have ended the program.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Only where nobody else handles the signal: a program with its own handler keeps it.
void installTempCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
                struct sigaction action {};
                action.sa_handler = removeTempsAndRaise;
                sigemptyset(&action.sa_mask);
                ::sigaction(signal, &action, nullptr);
            }
        }
    });
}

// Taken by registerTemp and forgetTemp, so that no thread compares a name another has just freed
// (two saves or extracts at once); the signal handler only reads the slots.
std::mutex tempsChanging;

void registerTemp(const std::string& name) {
    installTempCleanup();
    const std::lock_guard<std::mutex> lock(tempsChanging);
    char* copy = ::strdup(name.c_str());
    for (auto& slot : liveTemps) {
        char* expected = nullptr;
        if (copy && slot.compare_exchange_strong(expected, copy)) {
            return;
        }
    }
    std::free(copy);  // more at once than the table holds: this one is not cleaned up on a signal
}

void forgetTemp(const std::string& name) {
    const std::lock_guard<std::mutex> lock(tempsChanging);
    for (auto& slot : liveTemps) {
        char* held = slot.load();
        if (held && name == held && slot.compare_exchange_strong(held, nullptr)) {
            std::free(held);
            return;
        }
    }
}

// The nameless file gets a short name of its own beside the target, which the rename then moves
// into the target's place (a link cannot be made over an existing file).
bool giveName(int fd, const std::string& target, std::string& path) {
    const std::string folder = folderOf(target);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = joinPath(folder, kTempPrefix + uniqueSuffix());
        registerTemp(name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            path = std::move(name);
            return true;
        }
        forgetTemp(name);
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

}  // namespace

std::size_t usableProcessors() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(CPU_COUNT(&allowed), 1);
    }
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::size_t filesToKeepOpen() {
    // Half of what the soft limit leaves past a margin: the rest stays for the program and for
    // anything it links to.
    constexpr rlim_t kMargin = 64;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return 4096;
    }
    return limit.rlim_cur > kMargin ? static_cast<std::size_t>((limit.rlim_cur - kMargin) / 2) : 0;
}

std::optional<FileInfo> queryFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileInfo{};
        }
        noteErrno();
        return std::nullopt;
    }
    return infoFrom(status);
}

bool isSymbolicLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

InputFile InputFile::open(const std::string& path) {
    int fd;
    do {
        // Non-blocking, so that a FIFO without a writer opens at once instead of waiting for
        // one; the caller looks at the kind before reading. Regular files ignore the flag.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        noteErrno();
        return InputFile();
    }
    return InputFile(fd);
}

std::optional<FileInfo> InputFile::info() const {
    struct stat status {};
    if (!isOpen() || ::fstat(fdOf(handle_), &status) != 0) {
        return std::nullopt;
    }
    return infoFrom(status);
}

std::optional<std::size_t> InputFile::readAt(uint64_t offset, void* buffer, std::size_t length) const {
    if (!isOpen()) {
        return std::nullopt;
    }
    char* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t done = readAtOffset(fdOf(handle_), bytes + got, length - got, offset + got);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A pipe or a terminal cannot seek; it is read from where it stands.
            if (errno == ESPIPE) {
                const ssize_t plain = ::read(fdOf(handle_), bytes + got, length - got);
                if (plain < 0 && errno == EINTR) {
                    continue;
                }
                if (plain < 0) {
                    noteErrno();
                    return std::nullopt;
                }
                if (plain == 0) {
                    break;
                }
                got += static_cast<std::size_t>(plain);
                continue;
            }
            noteErrno();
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

bool TempFile::create(const std::string& target, bool named) {
    if (isOpen() || target.empty()) {
        return false;
    }
    const std::string folder = folderOf(target);
    int fd = -1;
#ifndef O_TMPFILE
    (void)named;
#else
    // Nameless until it is complete: nothing is left behind whatever ends the program.
    if (!named && ::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
#endif
    std::string name;
    if (fd < 0) {
        name = joinPath(folder, kTempPrefix + std::string("XXXXXX"));
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return noteErrno();
        }
        registerTemp(name);
    }
    target_ = target;
    path_ = std::move(name);
    handle_ = fd;
    end_ = 0;
    return true;
}

bool TempFile::writePieces(std::span<const WritePiece> pieces) {
    if (!isOpen()) {
        return false;
    }
    // As many pieces as one call takes; what a short write leaves goes out in further calls.
    constexpr std::size_t kMostPieces = 16;
    iovec vectors[kMostPieces];
    while (!pieces.empty()) {
        const std::size_t count = std::min(pieces.size(), kMostPieces);
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            vectors[i] = {const_cast<void*>(pieces[i].data), pieces[i].length};
            total += pieces[i].length;
        }
        ssize_t done;
        do {
            done = writePiecesAtOffset(fdOf(handle_), vectors, static_cast<int>(count), end_);
        } while (done < 0 && errno == EINTR);
        if (done < 0) {
            return noteErrno();
        }
        end_ += static_cast<uint64_t>(done);
        if (static_cast<std::size_t>(done) < total) {
            // The rest of the piece the write stopped in, then the pieces after it, one by one.
            std::size_t rest = static_cast<std::size_t>(done);
            std::size_t i = 0;
            for (; rest >= pieces[i].length; ++i) {
                rest -= pieces[i].length;
            }
            const auto* partly = static_cast<const char*>(pieces[i].data);
            if (!writeAt(end_, partly + rest, pieces[i].length - rest)) {
                return false;
            }
            for (++i; i < count; ++i) {
                if (!writeAt(end_, pieces[i].data, pieces[i].length)) {
                    return false;
                }
            }
        }
        pieces = pieces.subspan(count);
    }
    return true;
}

bool TempFile::writeAt(uint64_t offset, const void* data, std::size_t length) {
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
    bool ok = !durable || ::fsync(fd) == 0 || noteErrno();
    // The temporary file was made private; give it the mode the file it replaces had.
    if (ok) {
        struct stat old {};
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
        ok = ::fchmod(fd, mode) == 0 || noteErrno();
    }
    // Some file systems report a failed write-back only at the close, which waits for the name.
    if (ok && path_.empty()) {
        ok = giveName(fd, target_, path_);
    }
    handle_ = kNoHandle;
    if (::close(fd) != 0) {
        ok = noteErrno();
    }
    if (ok && ::rename(path_.c_str(), target_.c_str()) != 0) {
        ok = noteErrno();
    }
    if (!ok) {
        discard();
        return false;
    }
    forgetTemp(path_);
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
        forgetTemp(path_);
        path_.clear();
    }
}

NewFile::~NewFile() {
    discard();
}

NewFile::Made NewFile::create(const std::string& path) {
    if (isOpen() || path.empty()) {
        return Made::Failed;
    }
    // Registered before it exists, so that no moment passes in which a signal would leave it.
    registerTemp(path);
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        forgetTemp(path);
        errno = error;
        if (error == EEXIST) {
            return Made::Exists;
        }
        noteErrno();
        return Made::Failed;
    }
    path_ = path;
    handle_ = fd;
    return Made::Created;
}

bool NewFile::write(const void* data, std::size_t length) {
    return isOpen() && writeAll(fdOf(handle_), data, length);
}

bool NewFile::finish() {
    if (!isOpen()) {
        return false;
    }
    const int fd = fdOf(handle_);
    handle_ = kNoHandle;
    // Some file systems report a failed write-back only at the close; the name is still this
    // file's then, so removing it by name removes nothing of another run's.
    const bool closed = ::close(fd) == 0 || noteErrno();
    if (!closed) {
        ::unlink(path_.c_str());
    }
    forgetTemp(path_);
    path_.clear();
    return closed;
}

void NewFile::discard() {
    if (!isOpen()) {
        return;
    }
    // Removed while still open, so that the name cannot have passed to another run meanwhile.
    ::unlink(path_.c_str());
    ::close(fdOf(handle_));
    handle_ = kNoHandle;
    forgetTemp(path_);
    path_.clear();
}

std::string finalTarget(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows before it gives up (ELOOP).
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            return path;
        }
        link.resize(static_cast<std::size_t>(length));
        // A relative link is relative to the folder that holds it.
        current = isAbsolutePath(link) ? link : joinPath(folderOf(current), link);
    }
    return path;
}

bool mayWriteFile(const std::string& path) {
    // The effective user's rights, which are those an open for writing is checked against.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || noteErrno();
}

InPlaceOutput::~InPlaceOutput() {
    close();
}

bool InPlaceOutput::open(const std::string& path) {
    if (isOpen()) {
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return noteErrno();
    }
    // Opened without waiting; the writes themselves wait for a slow reader as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

bool InPlaceOutput::write(const void* data, std::size_t length) {
    return isOpen() && writeAll(fdOf(handle_), data, length);
}

bool InPlaceOutput::close() {
    if (!isOpen()) {
        return true;
    }
    const bool ok = ::close(fdOf(handle_)) == 0 || noteErrno();
    handle_ = kNoHandle;
    return ok;
}

FileLock::~FileLock() {
    if (held()) {
        ::close(fdOf(handle_));  // releases the lock
    }
}

FileLock FileLock::tryLock(const std::string& path) {
    int fd;
    do {
        // Read access is all flock needs; the file is created only when missing.
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, newFileMode());
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        noteErrno();
        return FileLock();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        noteErrno();
        ::close(fd);
        FileLock none;
        none.busy_ = busy;
        return none;
    }
    return FileLock(fd);
}

std::optional<FileIdentity> FileLock::identity() const {
    struct stat status {};
    if (!held() || ::fstat(fdOf(handle_), &status) != 0) {
        return std::nullopt;
    }
    return infoFrom(status).identity;
}

std::vector<std::string> folderNames(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    // Stepped with an error code: a folder that fails part way gives what was read, not an exception.
    for (std::filesystem::directory_iterator it(toFsPath(path), error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(fromFsPath(it->path().filename()));
    }
    return names;
}

std::filesystem::path systemFsPath(const std::string& path) {
    return toFsPath(path);
}

std::filesystem::path toFsPath(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string fromFsPath(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace tolvik
