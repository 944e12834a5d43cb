#pragma once
// The one place that asks the operating system about files: opening for reading, a file's kind,
// size and identity, and the temporary file behind the safe write. Paths are UTF-8 everywhere;
// the Windows side converts them to UTF-16 at each call. Sizes and offsets are 64-bit and data
// is bytes, never text. Which implementation is built (_posix.cpp or _win32.cpp) is CMake's choice.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

enum class FileKind { Missing, Regular, Folder, Other };

// Which file a path reaches, however it was spelled: device and inode on POSIX, volume serial
// number and file index on Windows. Two paths with equal identities name the same file.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;  // of a regular file; 0 otherwise
    FileIdentity identity;
};

// What `path` names, following links. Missing when it names nothing; nothing at all when that
// cannot be told (no right to look, an I/O error), so a caller never takes such a file as absent.
std::optional<FileInfo> queryFile(const std::string& path);

// True when `path` itself is a symbolic link (on Windows: any reparse point, a junction too),
// whatever it points at. A walk through folders uses it not to follow links into other folders.
bool isSymbolicLink(const std::string& path);

// A file open for reading; closed when dropped.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Whatever `path` names, a folder too: callers that want bytes check info().kind. Never
    // waits: a FIFO without a writer opens at once (and reads as nothing).
    static InputFile open(const std::string& path);

    bool isOpen() const { return handle_ != kNoHandle; }
    explicit operator bool() const { return isOpen(); }
    // The open file's kind, size and identity (not whatever its path names by now).
    std::optional<FileInfo> info() const;
    // The file's size now; 0 when it cannot be told.
    uint64_t size() const;
    // Up to `length` bytes from `offset`; fewer only where the file ends. Nothing on a read error.
    std::optional<std::size_t> readAt(uint64_t offset, void* buffer, std::size_t length) const;
    void close();

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    explicit InputFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = kNoHandle;
};

// Open only when `path` is a regular file: a folder or a device of that name cannot hold a ROM
// body or a database, so callers treat it as missing. `info`, when given, gets the open file's
// kind, size and identity, which saves asking again.
InputFile openRegularFile(const std::string& path, FileInfo* info = nullptr);

// The whole file, or false (and `content` untouched) when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& content);

enum class ReadOutcome { Done, Missing, NotAFile, Failed };
// Hands the file's bytes to `take` piece by piece until the end or until `take` answers false, so
// that a reader of a large file needs memory for one piece only. A FIFO or a device is refused as
// NotAFile before any read; a folder is Missing (it holds no file of that name).
ReadOutcome readFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& take);

// Where a write to `path` lands: `path` itself, or the file its chain of symbolic links ends at
// (which need not exist yet), so that saving over a link updates the file it names and the link
// stays. A chain that loops or goes on too long gives `path` unchanged.
std::string finalTarget(const std::string& path);

// True when the user may write the existing file at `path` in place, as opening it for writing
// would allow: a safe write needs only a writable folder, and must not replace a file its owner
// made read-only, or one the user has no right to change.
bool mayWriteFile(const std::string& path);

// An existing file that is not a regular one (a device such as /dev/null, a terminal, a FIFO)
// open for writing in place: such a file is written to, never replaced. The open never waits for
// a reader: a FIFO that nobody reads fails at once.
class InPlaceOutput {
  public:
    InPlaceOutput() = default;
    ~InPlaceOutput();
    InPlaceOutput(const InPlaceOutput&) = delete;
    InPlaceOutput& operator=(const InPlaceOutput&) = delete;

    bool open(const std::string& path);
    bool isOpen() const { return handle_ != kNoHandle; }
    bool write(const void* data, std::size_t length);
    bool close();  // false when the device reported a failed write only now

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
};

// An advisory lock on a file, held from tryLock until dropped. Others who ask for the same lock
// (another run of the program on the same database) wait or give up; nobody else is hindered.
class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file at `path`. Never waits: not held, and busy(), when another holds the lock;
    // not held and not busy when it cannot be had at all. On POSIX the lock is on the file the
    // path names now (created empty when missing, which is what a missing one means to its
    // readers); once a safe write has put a new file in its place, a later tryLock locks that one.
    // On Windows it goes by the file's name.
    static FileLock tryLock(const std::string& path);
    bool held() const { return handle_ != kNoHandle; }
    bool busy() const { return busy_; }
    // The locked file, to check that the path still names it; none where the lock goes by name.
    std::optional<FileIdentity> identity() const;

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = kNoHandle;
    bool busy_ = false;
};

// A run of bytes to write; several go out together, in one system call where the platform has one.
struct WritePiece {
    const void* data;
    std::size_t length;
};

// The temporary file of a safe write, in the target's folder (so the replace stays within one
// file system), removed when dropped unless it took the target's place. Its name is short and its
// own (a target's name may already be as long as names can be), and where the platform allows it
// has no name at all until it is complete, so that a killed run leaves nothing behind; a named one
// is removed when the program is interrupted (SIGINT, SIGTERM, SIGHUP).
class TempFile {
  public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // False when the folder cannot be written (or does not exist). `target` is where the file
    // goes, its links already followed. `named`: give it a name from the start, as where the
    // system cannot make a nameless file.
    bool create(const std::string& target, bool named = false);
    bool isOpen() const { return handle_ != kNoHandle; }
    // Appends at the end of what was written so far.
    bool write(const void* data, std::size_t length);
    // Appends the pieces one after the other.
    bool writePieces(std::span<const WritePiece> pieces);
    // Writes at `offset`, which may lie anywhere up to the end; the end stays where it was or grows.
    bool writeAt(uint64_t offset, const void* data, std::size_t length);
    uint64_t end() const { return end_; }
    // Flushes to the device when `durable`, closes, and puts the file in the target's place,
    // replacing a file there. On any failure the target is as it was and the temporary is gone.
    bool replaceTarget(bool durable);
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }
    // Closes and removes the temporary file now; the target is not touched.
    void discard();

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::string target_;
    std::string path_;  // empty while the file has no name
    std::intptr_t handle_ = kNoHandle;
    uint64_t end_ = 0;
};

// A file made where no file of that name was. Making it claims the name: two runs that pick the
// same name cannot replace each other's file, as the second one's making fails with Exists. Until
// finish(), the file is removed when dropped, and when the program is interrupted (as a TempFile
// is), so that a failed or killed write leaves no half of a file under the name.
class NewFile {
  public:
    enum class Made { Created, Exists, Failed };

    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Exists when anything is there already (a file, a folder, a link, a dangling one too).
    Made create(const std::string& path);
    bool isOpen() const { return handle_ != kNoHandle; }
    // Appends.
    bool write(const void* data, std::size_t length);
    // Closes it and keeps it; false, and the file removed, when the close reported a failed write.
    bool finish();
    // Closes and removes the file.
    void discard();

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::string path_;
    std::intptr_t handle_ = kNoHandle;
};

// The process's current folder, or empty when it cannot be told.
// `path` as the system's calls take it: on Windows the long form ("\\?\...") for a path too long
// for MAX_PATH, elsewhere the path itself.
std::filesystem::path systemFsPath(const std::string& path);

std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);

// How many processors this process may run on (those its affinity allows, where the system has
// such a thing); at least 1.
std::size_t usableProcessors();

// How many files a task may keep open at once besides the few the program needs for itself: a
// build keeps its ROMs open from when it measures them to when it reads them, up to this many.
std::size_t filesToKeepOpen();

// Makes the folder and the folders above it that are missing; true when it is a folder then. When
// not, the cause is noted (file_error.h): a file in the way, no right, a read-only device ...
bool makeFolders(const std::string& path);
// The names in a folder (not "." and ".."); as many as could be read.
std::vector<std::string> folderNames(const std::string& path);

}  // namespace tolvik
