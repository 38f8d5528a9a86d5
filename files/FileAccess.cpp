#include "files/FileAccess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotARegularFile = "Not a regular file";

// Larger reads and writes are split, as the system may do them in part anyway.
constexpr std::size_t kLargestTransfer = std::size_t(1) << 30;

std::string errnoText(int code)
{
    return std::generic_category().message(code);
}

std::string fullPath(const std::string& fileName)
{
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(fileName), ec);
    return ec ? fileName : path.lexically_normal().string();
}

// The reason a file of this type cannot be read or replaced.
std::string notRegularReason(mode_t mode)
{
    return S_ISDIR(mode) ? errnoText(EISDIR) : std::string(kNotARegularFile);
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return descriptor_; }
    int Release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

std::function<int(int)>& syncFunction()
{
    static std::function<int(int)> sync;
    return sync;
}

int syncDescriptor(int descriptor)
{
    const auto& sync = syncFunction();
    return sync ? sync(descriptor) : ::fsync(descriptor);
}

// The file a save replaces. A symbolic link is followed, so that saving
// through it updates the file it points to instead of replacing the link.
struct SaveTarget {
    fs::path Path;
    bool Exists = false;
    struct stat Info {};
};

bool findSaveTarget(const std::string& fileName, SaveTarget& target, std::string& reason)
{
    target.Path = fileName;
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) != 0) {
        // A new file; a missing folder shows when the temporary file is created.
        if (errno == ENOENT)
            return true;
        reason = errnoText(errno);
        return false;
    }
    if (S_ISLNK(link.st_mode)) {
        // A link that points nowhere or into a loop fails here and is kept.
        char* resolved = ::realpath(fileName.c_str(), nullptr);
        if (!resolved) {
            reason = errnoText(errno);
            return false;
        }
        target.Path = resolved;
        std::free(resolved);
    }
    if (::stat(target.Path.c_str(), &target.Info) != 0) {
        reason = errnoText(errno);
        return false;
    }
    if (!S_ISREG(target.Info.st_mode)) {
        reason = notRegularReason(target.Info.st_mode);
        return false;
    }
    // A file its owner has protected is not replaced behind their back.
    if (::faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) != 0) {
        reason = errnoText(errno);
        return false;
    }
    target.Exists = true;
    return true;
}

constexpr std::string_view kTemporaryPrefix = ".corvalith-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 12;

// A short name so that any name the folder can hold can be saved.
std::string temporaryName(std::mt19937_64& generator)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%012llx%s", kTemporaryPrefix.data(),
                  static_cast<unsigned long long>(generator() & 0xffffffffffffULL), kTemporarySuffix.data());
    return name;
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size()
        || !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::mt19937_64 seededGenerator()
{
    std::random_device device;
    return std::mt19937_64((std::uint64_t(device()) << 32) ^ device());
}

// A save holds an exclusive flock on its temporary file for as long as the
// file has a name, and the system drops the lock when the saving process
// ends, however it ends. So a temporary file of our naming that can be
// locked belongs to no running save, and is removed while locked. The name
// is checked against the locked file first, so only what was locked goes.
void removeStaleTemporaries(const fs::path& folderPath)
{
    const char* folderName = folderPath.empty() ? "." : folderPath.c_str();
    Descriptor folder(::open(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator entry(folderPath.empty() ? fs::path(".") : folderPath, ec), end; !ec && entry != end;
         entry.increment(ec)) {
        std::string name = entry->path().filename().string();
        if (isTemporaryName(name))
            names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
        Descriptor file(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {}, named {};
        if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            (void)::unlinkat(folder.Get(), name.c_str(), 0);
    }
}

// Takes the lock that marks a named temporary file as being written. False
// when a cleaning save got to the new file first: it has removed the file or
// is about to. A file system without flock leaves the file unlocked; no save
// can lock it there either, so none removes it.
bool claimTemporary(int descriptor, const fs::path& tempPath)
{
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK && errno != EINTR;
    struct stat opened {}, named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(tempPath.c_str(), &named) == 0 && sameFile(opened, named);
}

// A new, exclusively created and locked file in the target's folder.
// Returns the descriptor, or -1 with errno set.
int createNamedTemporary(const fs::path& target, mode_t mode, fs::path& tempPath)
{
    std::mt19937_64 generator = seededGenerator();
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = target.parent_path() / temporaryName(generator);
        Descriptor descriptor(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        if (descriptor.Get() < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        if (claimTemporary(descriptor.Get(), tempPath))
            return descriptor.Release();
    }
    errno = EEXIST;
    return -1;
}

// A file with no name in the target's folder: a save that is killed leaves
// nothing behind. Returns -1 with errno set; EOPNOTSUPP, EISDIR or EINVAL
// say that the file system (or the kernel) has no such files. The file gets
// its name through /proc, so without /proc it is not used at all.
int createUnnamedTemporary(const fs::path& target, mode_t mode)
{
    static const bool haveProc = ::access("/proc/self/fd", F_OK) == 0;
    if (!haveProc) {
        errno = EOPNOTSUPP;
        return -1;
    }
    fs::path folder = target.parent_path();
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

bool unnamedTemporariesUnsupported(int code)
{
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Links the complete unnamed file into the folder under a fresh temporary
// name, locked as a named temporary is, for the rename over the target:
// linkat cannot replace an existing file. Returns false with errno set.
bool linkUnnamedTemporary(int descriptor, const fs::path& target, fs::path& tempPath)
{
    (void)::flock(descriptor, LOCK_EX | LOCK_NB);
    const std::string source = "/proc/self/fd/" + std::to_string(descriptor);
    std::mt19937_64 generator = seededGenerator();
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = target.parent_path() / temporaryName(generator);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Gives the new file the old one's owner, group and permissions while it is
// still empty. What the system refuses (another owner for a user who is not
// the superuser, modes on a file system without them) is left: the file was
// created with no more permissions than the old one had.
void takeOverOwnerAndMode(int descriptor, const struct stat& old)
{
    struct stat created {};
    if (::fstat(descriptor, &created) == 0 && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0)
            (void)::fchown(descriptor, uid_t(-1), old.st_gid);
    }
    (void)::fchmod(descriptor, old.st_mode & 07777);
}

bool writeAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), std::min(bytes.size(), kLargestTransfer));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes = bytes.subspan(std::size_t(written));
    }
    return true;
}

// The rename is only durable once the folder holding the name is synced.
// The new file is in place by then, so a folder that cannot be synced (some
// file systems refuse) does not turn the save into a failure.
void syncFolder(const fs::path& target)
{
    fs::path folder = target.parent_path();
    Descriptor descriptor(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.Get() >= 0)
        (void)syncDescriptor(descriptor.Get());
}

}  // namespace

std::string FileErrorMessage(std::string_view action, const std::string& fileName, std::string_view reason)
{
    std::string message = "Cannot ";
    message += action;
    message += " file \"";
    message += fullPath(fileName);
    message += "\". ";
    message += reason;
    return message;
}

TReadableFile::~TReadableFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool TReadableFile::Open(const std::string& fileName, std::string& reason)
{
    // The name is looked at first so that a device is not even opened when
    // the name already shows one; what is opened is checked again below.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        reason = notRegularReason(info.st_mode);
        return false;
    }
    int opened = -1;
    do
        opened = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        reason = errnoText(errno);
        return false;
    }
    Descriptor descriptor(opened);
    if (::fstat(descriptor.Get(), &info) != 0) {
        reason = errnoText(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = notRegularReason(info.st_mode);
        return false;
    }
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = descriptor.Release();
    size_ = std::uint64_t(info.st_size);
    return true;
}

bool TReadableFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes, std::string& reason) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t wanted = std::min(bytes.size() - done, kLargestTransfer);
        ssize_t got = ::pread(descriptor_, bytes.data() + done, wanted, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = errnoText(errno);
            return false;
        }
        if (got == 0) {
            reason = "The file became shorter while it was read";
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

bool FitsInMemory(std::uint64_t bytes)
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return true;
    return bytes / std::uint64_t(pageSize) < std::uint64_t(pages);
}

TPreparedSave::~TPreparedSave()
{
    discard();
}

void TPreparedSave::discard()
{
    if (lock_ < 0)
        return;
    ::unlink(temporary_.c_str());
    ::close(lock_);
    lock_ = -1;
}

bool TPreparedSave::Prepare(const std::string& fileName, std::span<const std::uint8_t> bytes, std::string& error,
                            TemporaryFileKind kind)
{
    discard();
    SaveTarget target;
    std::string reason;
    if (!findSaveTarget(fileName, target, reason)) {
        error = FileErrorMessage("create", fileName, reason);
        return false;
    }
    removeStaleTemporaries(target.Path.parent_path());
    fs::path tempPath;
    mode_t mode = target.Exists ? (target.Info.st_mode & 0777) : 0666;
    bool named = kind == TemporaryFileKind::Named;
    int created = named ? -1 : createUnnamedTemporary(target.Path, mode);
    if (created < 0 && (named || unnamedTemporariesUnsupported(errno))) {
        named = true;
        created = createNamedTemporary(target.Path, mode, tempPath);
    }
    if (created < 0) {
        error = FileErrorMessage("create", fileName, errnoText(errno));
        return false;
    }
    Descriptor file(created);
    if (target.Exists)
        takeOverOwnerAndMode(file.Get(), target.Info);
    int code = 0;
    std::string_view action = "write";
    errno = 0;
    if (!writeAll(file.Get(), bytes) || syncDescriptor(file.Get()) != 0)
        code = errno ? errno : EIO;
    if (code == 0 && !named && !linkUnnamedTemporary(file.Get(), target.Path, tempPath)) {
        code = errno;
        action = "create";
    }
    // The lock lives on in a second descriptor until the rename, so that the
    // close, which reports late write errors on some file systems, is still
    // checked before the old file is replaced.
    const bool linked = named || code == 0;
    Descriptor lock(linked ? ::dup(file.Get()) : -1);
    if (::close(file.Release()) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        if (linked)
            ::unlink(tempPath.c_str());
        error = FileErrorMessage(action, fileName, errnoText(code));
        return false;
    }
    fileName_ = fileName;
    target_ = target.Path.string();
    temporary_ = tempPath.string();
    lock_ = lock.Release();
    return true;
}

bool TPreparedSave::Commit(std::string& error)
{
    if (lock_ < 0) {
        error = FileErrorMessage("create", fileName_, "Nothing was prepared");
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int code = errno;
        discard();
        error = FileErrorMessage("create", fileName_, errnoText(code));
        return false;
    }
    ::close(lock_);
    lock_ = -1;
    syncFolder(target_);
    return true;
}

bool CanSave(const std::string& fileName, std::string& error)
{
    SaveTarget target;
    std::string reason;
    if (!findSaveTarget(fileName, target, reason)) {
        error = FileErrorMessage("create", fileName, reason);
        return false;
    }
    const fs::path folder = target.Path.parent_path();
    if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = FileErrorMessage("create", fileName, errnoText(errno));
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& fileName, std::span<const std::uint8_t> bytes, std::string& error,
                         TemporaryFileKind kind)
{
    TPreparedSave save;
    return save.Prepare(fileName, bytes, error, kind) && save.Commit(error);
}

void SetSyncFunction(std::function<int(int descriptor)> sync)
{
    syncFunction() = std::move(sync);
}
