/*
 * Tests saving with WriteFileAtomically and opening with TReadableFile on a Linux file system. A
 * save writes a new file, syncs it, renames it over the target and syncs the folder. The tests
 * watch this through SyncRecorder, which installs its own sync function via SetSyncFunction,
 * records each synced descriptor as file or folder with its inode, and can run a probe or make the
 * sync fail. Other cases refuse targets that are not regular writable files, keep mode and owner,
 * clear stale temporary files no save holds locked, survive a killed save, and keep reads from
 * blocking on a pipe.
 */
#include "files/FileAccess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "files/TestFiles.h"

namespace {

// The old and new contents differ in bytes and in length, so any mix of the two is caught.
const std::vector<std::uint8_t> kOld = {1, 2, 3};
const std::vector<std::uint8_t> kNew = {9, 8, 7, 6};

// The message a refused save gives: the target's name in quotes, then the system's text for the
// cause.
std::string createError(const std::string& name, const std::string& reason)
{
    return "Cannot create file \"" + name + "\". " + reason;
}

mode_t fileType(const std::string& name)
{
    // lstat does not follow a link, so a refused save on a link is checked to leave the link
    // itself in place.
    struct stat info {};
    EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
    return info.st_mode & S_IFMT;
}

mode_t currentUmask()
{
    // The umask can only be read by setting it, so the old mask is put straight back.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void makeSocket(const std::string& name)
{
    // Binding a Unix socket to a path leaves a socket file there after the descriptor is closed.
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // strcpy needs the name and its terminator to fit in sun_path.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, name.c_str());
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(descriptor);
}

// Replaces the sync function for one test and records every call.
class SyncRecorder {
public:
    // Folder tells a folder's sync from a file's; Inode tells which file or folder it was.
    struct Call {
        bool Folder;
        ino_t Inode;
    };

    explicit SyncRecorder(std::function<void(int)> onSync = {}, int result = 0, int code = 0)
    {
        // The installed function records first, then runs the probe while the save waits, then
        // sets errno to code and returns result, so (-1, EIO) fakes a failed sync. It captures
        // this, so the recorder must outlive the saves it watches and stay where it was made.
        SetSyncFunction([this, onSync, result, code](int descriptor) {
            struct stat info {};
            ::fstat(descriptor, &info);
            calls_.push_back({S_ISDIR(info.st_mode), info.st_ino});
            if (onSync)
                onSync(descriptor);
            errno = code;
            return result;
        });
    }
    // An empty function replaces the one that refers to this recorder before the recorder is gone.
    ~SyncRecorder() { SetSyncFunction({}); }

    const std::vector<Call>& Calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

// What a descriptor open only for writing holds, through a second open of it.
std::vector<std::uint8_t> descriptorBytes(int descriptor)
{
    return readBytes("/proc/self/fd/" + std::to_string(descriptor));
}

}  // namespace

TEST(FileAccess, ASaveRefusesATargetThatIsNotARegularFileAndLeavesIt)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe.crv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    makeSocket(dir.file("socket.crv"));
    std::filesystem::create_directory(dir.path() / "folder.crv");
    std::filesystem::create_symlink(dir.file("missing.crv"), dir.file("dangling.crv"));
    std::filesystem::create_symlink(dir.file("loop-b.crv"), dir.file("loop-a.crv"));
    std::filesystem::create_symlink(dir.file("loop-a.crv"), dir.file("loop-b.crv"));
    std::filesystem::create_symlink(fifo, dir.file("to-pipe.crv"));
    // The folder's names beforehand, to show that no refused save leaves a temporary file.
    const auto before = dir.names();

    // A link to a pipe is followed and refused as a pipe. A dangling link fails on its missing
    // target, and a link loop fails on the loop.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe.crv", "Not a regular file"},
        {"socket.crv", "Not a regular file"},
        {"folder.crv", "Is a directory"},
        {"dangling.crv", "No such file or directory"},
        {"loop-a.crv", "Too many levels of symbolic links"},
        {"to-pipe.crv", "Not a regular file"},
    };
    for (const auto& [name, reason] : cases) {
        const std::string path = dir.file(name);
        const mode_t type = fileType(path);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(path, kNew, error)) << name;
        EXPECT_EQ(error, createError(path, reason)) << name;
        EXPECT_EQ(fileType(path), type) << name;
    }
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(fileType(fifo), S_IFIFO);
}

TEST(FileAccess, ASaveRefusesADeviceNode)
{
    TempDir dir;
    const std::string device = dir.file("null.crv");
    // Making a device node needs privilege; without it the test is skipped.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this user cannot create a device node: " << std::strerror(errno);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(device, kNew, error));
    EXPECT_EQ(error, createError(device, "Not a regular file"));
    EXPECT_EQ(fileType(device), S_IFCHR);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"null.crv"});
}

TEST(FileAccess, ASaveRefusesAFileTheUserMayNotWrite)
{
    TempDir dir;
    if (!permissionsAreEnforced(dir))
        GTEST_SKIP() << "file permissions do not apply to this user (the superuser may write any file)";
    const std::string name = dir.file("protected.nld");
    writeBytes(name, kOld);
    // The file is read-only for everyone. The save is refused both by name and through a link, and
    // the old bytes and the folder's names stay.
    std::filesystem::permissions(name, std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                           | std::filesystem::perms::others_read);
    std::filesystem::create_symlink(name, dir.file("link.nld"));
    for (const std::string& target : {name, dir.file("link.nld")}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(target, kNew, error)) << target;
        EXPECT_EQ(error, createError(target, "Permission denied"));
    }
    EXPECT_EQ(readBytes(name), kOld);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.nld", "protected.nld"}));
}

TEST(FileAccess, NamesUpToTheLongestTheFolderHoldsAreSavedAndRead)
{
    TempDir dir;
    // Lengths include '.crv'. 255 is the most a single name may have on common Linux file systems,
    // so the save must work at the longest length.
    for (std::size_t length : {250u, 255u}) {
        const std::string name = dir.file(std::string(length - 4, 'n') + ".crv");
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(name, kOld, error)) << length << ": " << error;
        // The second save replaces the file the first one made.
        ASSERT_TRUE(WriteFileAtomically(name, kNew, error)) << length << ": " << error;
        TReadableFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(name, reason)) << reason;
        std::vector<std::uint8_t> bytes(file.Size());
        ASSERT_TRUE(file.ReadAt(0, bytes, reason)) << reason;
        EXPECT_EQ(bytes, kNew);
        std::filesystem::remove(name);
        // An empty folder after removing the target shows that neither save left a temporary file.
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(FileAccess, TheNewFileIsSyncedBeforeTheRenameAndItsFolderAfterIt)
{
    TempDir dir;
    const std::string name = dir.file("net.crv");
    writeBytes(name, kOld);
    // What the target holds at each sync, and what the synced regular file holds.
    std::vector<std::vector<std::uint8_t>> targetAtSync;
    std::vector<std::uint8_t> syncedFileBytes;
    SyncRecorder recorder([&](int descriptor) {
        targetAtSync.push_back(readBytes(name));
        struct stat info {};
        ::fstat(descriptor, &info);
        if (S_ISREG(info.st_mode))
            syncedFileBytes = descriptorBytes(descriptor);
    });
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(name, kNew, error)) << error;

    // Exactly two syncs happen: the new file's, then the folder's.
    ASSERT_EQ(recorder.Calls().size(), 2u);
    EXPECT_FALSE(recorder.Calls()[0].Folder);
    struct stat saved {};
    ::stat(name.c_str(), &saved);
    // The synced file is the one now at the target's name, so the rename moved it rather than
    // copying it. It held the new bytes while the target still held the old.
    EXPECT_EQ(recorder.Calls()[0].Inode, saved.st_ino);
    EXPECT_EQ(syncedFileBytes, kNew);
    EXPECT_EQ(targetAtSync[0], kOld);
    EXPECT_TRUE(recorder.Calls()[1].Folder);
    struct stat folder {};
    ::stat(dir.path().c_str(), &folder);
    // The folder is synced after the rename, when the target already reads the new bytes.
    EXPECT_EQ(recorder.Calls()[1].Inode, folder.st_ino);
    EXPECT_EQ(targetAtSync[1], kNew);
}

TEST(FileAccess, ASaveWhoseSyncFailsIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string name = dir.file("data.nld");
    writeBytes(name, kOld);
    // Every sync returns -1 with errno set to EIO.
    SyncRecorder recorder({}, -1, EIO);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(name, kNew, error));
    // A failed sync is a write error, not a create error. The target keeps its old bytes and no
    // temporary file remains.
    EXPECT_EQ(error, "Cannot write file \"" + name + "\". Input/output error");
    EXPECT_EQ(readBytes(name), kOld);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"data.nld"});
}

TEST(FileAccess, TheNewFileHasItsFinalModeBeforeItIsSynced)
{
    using std::filesystem::perms;
    TempDir dir;
    // A new file gets 0666 less the umask, for example 0644 under a umask of 022.
    const perms newFileMode = perms(0666 & ~currentUmask());
    struct Case {
        std::string label;
        bool existing;
        perms mode;
    };
    const std::vector<Case> cases = {
        {"private", true, perms::owner_read | perms::owner_write},
        {"group readable", true, perms::owner_read | perms::owner_write | perms::group_read},
        {"readable by all, writable by all", true, perms(0666)},
        {"new file", false, newFileMode},
    };
    // Each case starts without the target, or with one of the given mode. The save must give the
    // new file that mode before its sync, with exactly one regular-file sync.
    for (const Case& c : cases) {
        const std::string name = dir.file("net.crv");
        std::filesystem::remove(name);
        if (c.existing) {
            writeBytes(name, kOld);
            std::filesystem::permissions(name, c.mode);
        }
        std::vector<perms> modesAtSync;
        SyncRecorder recorder([&](int descriptor) {
            struct stat info {};
            ::fstat(descriptor, &info);
            if (S_ISREG(info.st_mode))
                modesAtSync.push_back(perms(info.st_mode & 07777));
        });
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(name, kNew, error)) << c.label << ": " << error;
        EXPECT_EQ(modesAtSync, std::vector<perms>{c.mode}) << c.label;
        EXPECT_EQ(std::filesystem::status(name).permissions(), c.mode) << c.label;
    }
}

TEST(FileAccess, TheSuperuserSavingOverAnotherUsersFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    TempDir dir;
    const std::string name = dir.file("theirs.crv");
    writeBytes(name, kOld);
    // Gives the file to a uid and gid that are not the superuser's, with mode 0640; the save must
    // keep all three.
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(name, kNew, error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(name), kNew);
}

bool unnamedFilesSupported(const TempDir& dir)
{
    // O_TMPFILE asks for a file with no name in the folder; the open fails where the file system
    // lacks such files.
    int descriptor = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

const TemporaryFileKind kKinds[] = {TemporaryFileKind::UnnamedWhereSupported, TemporaryFileKind::Named};

std::string kindName(TemporaryFileKind kind)
{
    return kind == TemporaryFileKind::Named ? "named" : "unnamed";
}

// The name a save gives its file only shows once the file is complete, and
// then only for the rename: while it is written and synced nothing new is seen.
TEST(FileAccess, AnUnnamedTemporaryFileIsInvisibleWhileItIsWritten)
{
    TempDir dir;
    if (!unnamedFilesSupported(dir))
        GTEST_SKIP() << "the file system holding " << dir.path() << " has no unnamed files";
    const std::string name = dir.file("net.crv");
    writeBytes(name, kOld);
    for (TemporaryFileKind kind : kKinds) {
        std::vector<std::string> namesAtSync;
        // At the new file's sync, the folder holds only the target when the file is unnamed, and
        // the target plus the temporary file when it is named.
        SyncRecorder recorder([&](int descriptor) {
            struct stat info {};
            ::fstat(descriptor, &info);
            if (S_ISREG(info.st_mode))
                namesAtSync = dir.names();
        });
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(name, kNew, error, kind)) << error;
        EXPECT_EQ(namesAtSync.size(), kind == TemporaryFileKind::Named ? 2u : 1u) << kindName(kind);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"net.crv"}) << kindName(kind);
        EXPECT_EQ(readBytes(name), kNew);
        // Restores the old bytes for the next kind.
        writeBytes(name, kOld);
    }
}

// A child process saves and is killed while its file is being synced, the
// longest step of a large save. The old file is untouched; an unnamed
// temporary file vanishes with the process, a named one is cleared by the
// next save into the folder.
TEST(FileAccess, ASaveKilledMidWriteLeavesNothingBehindForGood)
{
    TempDir dir;
    const std::string name = dir.file("net.crv");
    // Where unnamed files are unsupported, the unnamed kind leaves a file behind like a named one,
    // which the check below allows for.
    const bool unnamed = unnamedFilesSupported(dir);
    for (TemporaryFileKind kind : kKinds) {
        writeBytes(name, kOld);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // In the child, the sync function signals the parent through the pipe, then blocks for
            // good, so the kill lands while the new 1 MiB file is being synced. _exit is reached
            // only if the save returns.
            SetSyncFunction([&](int) {
                (void)!::write(ready[1], "s", 1);
                for (;;)
                    ::pause();
                return 0;
            });
            std::string error;
            WriteFileAtomically(name, std::vector<std::uint8_t>(1 << 20, 7), error, kind);
            ::_exit(1);
        }
        ::close(ready[1]);
        char signal = 0;
        // Blocks until the child is inside its sync.
        ASSERT_EQ(::read(ready[0], &signal, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        EXPECT_EQ(readBytes(name), kOld) << kindName(kind);
        // A named temporary file, or one left because unnamed files are unsupported, outlives the
        // killed child.
        const bool leftOne = kind == TemporaryFileKind::Named || !unnamed;
        EXPECT_EQ(dir.names().size(), leftOne ? 2u : 1u) << kindName(kind);
        std::string error;
        // The next save in the folder removes the leftover.
        ASSERT_TRUE(WriteFileAtomically(name, kNew, error, kind)) << error;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"net.crv"}) << kindName(kind);
        EXPECT_EQ(readBytes(name), kNew) << kindName(kind);
    }
}

// What a save clears: a regular file of its own temporary naming that no
// save holds locked. A file a running save holds, and anything named
// otherwise, stays.
TEST(FileAccess, ASaveClearsOnlyTemporaryFilesNoRunningSaveHolds)
{
    for (TemporaryFileKind kind : kKinds) {
        TempDir dir;
        // Stale uses the save's temporary naming with twelve lowercase hex digits. Held uses the
        // same pattern and is locked below, as a running save would hold it.
        const std::string stale = ".corvalith-0123456789ab.tmp";
        const std::string held = ".corvalith-00000000000c.tmp";
        writeBytes(dir.file(stale), kOld);
        writeBytes(dir.file(held), kOld);
        // Near misses in letter case, suffix or digit count, plus unrelated names. The directory
        // and symlink below match the pattern but are not regular files.
        const std::vector<std::string> others = {".corvalith-0123456789AB.tmp", ".corvalith-0123456789ab.tmp.bak",
                                                 ".corvalith-0123456789a.tmp", "notes.tmp", "other"};
        for (const std::string& other : others)
            writeBytes(dir.file(other), kOld);
        std::filesystem::create_directory(dir.path() / ".corvalith-00000000000d.tmp");
        std::filesystem::create_symlink(dir.file("other"), dir.file(".corvalith-00000000000e.tmp"));

        const int holder = ::open(dir.file(held).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // An exclusive flock on the held file; LOCK_NB makes the test fail rather than wait if the
        // lock is taken.
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(dir.file("net.crv"), kNew, error, kind)) << error;
        ::close(holder);

        std::vector<std::string> expected = others;
        expected.insert(expected.end(),
                        {held, ".corvalith-00000000000d.tmp", ".corvalith-00000000000e.tmp", "net.crv"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.names(), expected) << kindName(kind);
        // The file the matching symlink points to keeps its bytes.
        EXPECT_EQ(readBytes(dir.file("other")), kOld);

        // Its save over, the held file is stale too.
        ASSERT_TRUE(WriteFileAtomically(dir.file("net.crv"), kNew, error, kind)) << error;
        EXPECT_FALSE(std::filesystem::exists(dir.file(held))) << kindName(kind);
    }
}

TEST(FileAccess, ASaveMakesANewFileSoOtherHardLinksKeepTheOldContent)
{
    TempDir dir;
    writeBytes(dir.file("a.crv"), kOld);
    // a.crv and b.crv share one file. The save puts a new file under a's name instead of rewriting
    // the shared one, so b keeps the old bytes.
    std::filesystem::create_hard_link(dir.file("a.crv"), dir.file("b.crv"));
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir.file("a.crv"), kNew, error)) << error;
    EXPECT_EQ(readBytes(dir.file("a.crv")), kNew);
    EXPECT_EQ(readBytes(dir.file("b.crv")), kOld);
}

TEST(FileAccess, OnlyRegularFilesAreOpenedForReading)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    makeSocket(dir.file("socket"));
    std::filesystem::create_directory(dir.path() / "folder");
    writeBytes(dir.file("file"), kOld);
    // Reads report the system's text alone, without the file name a save adds. 'file/below' passes
    // through a regular file as if it were a folder.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe", "Not a regular file"},
        {"socket", "Not a regular file"},
        {"folder", "Is a directory"},
        {"missing", "No such file or directory"},
        {"file/below", "Not a directory"},
    };
    for (const auto& [name, expected] : cases) {
        TReadableFile file;
        std::string reason;
        EXPECT_FALSE(file.Open(dir.file(name), reason)) << name;
        EXPECT_EQ(reason, expected) << name;
    }
    TReadableFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(dir.file("file"), reason)) << reason;
    EXPECT_EQ(file.Size(), kOld.size());
    std::vector<std::uint8_t> past(2);
    // Asking for two bytes from offset 2 of a three-byte file reads past the end and is reported
    // as the file having shrunk.
    EXPECT_FALSE(file.ReadAt(2, past, reason));
    EXPECT_EQ(reason, "The file became shorter while it was read");
}

// A name that turns into a pipe between the reader's look at it and its open
// must not make the open wait for a writer that never comes. The window is
// narrow: thousands of swaps catch a waiting read a few times.
TEST(FileAccess, AReadNeverWaitsOnANameThatBecomesAPipe)
{
    TempDir dir;
    const std::string target = dir.file("swapped.crv");
    const std::string pipe = dir.file("pipe");
    const std::string regular = dir.file("regular");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    writeBytes(regular, kOld);
    writeBytes(target, kOld);

    // stop ends the reader; mutex, finished and readerDone let the main thread wait for it with a
    // timeout. unexpectedReasons is read only after join.
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::condition_variable finished;
    bool readerDone = false;
    std::vector<std::string> unexpectedReasons;
    std::thread reader([&] {
        // Each pass opens the target once; failures other than refusing the pipe are kept for the
        // final check.
        while (!stop) {
            TReadableFile file;
            std::string reason;
            if (!file.Open(target, reason) && reason != "Not a regular file")
                unexpectedReasons.push_back(reason);
        }
        std::lock_guard lock(mutex);
        readerDone = true;
        finished.notify_one();
    });

    // Hard links keep both files reachable while the other one has the name.
    const std::string next = dir.file("next");
    // Each swap links the pipe or the regular file to next and renames it over the target, so the
    // target changes kind in a single step.
    for (int swap = 0; swap < 10000; ++swap) {
        ::unlink(next.c_str());
        ::link(swap % 2 ? regular.c_str() : pipe.c_str(), next.c_str());
        ::rename(next.c_str(), target.c_str());
    }
    stop = true;

    // A reader that is still not done long after the last swap waits on the
    // pipe; a writer frees it, so that the test ends either way.
    std::unique_lock lock(mutex);
    // True when the reader is still running after 30 seconds.
    const bool waitedOnThePipe = !finished.wait_for(lock, std::chrono::seconds(30), [&] { return readerDone; });
    while (!readerDone) {
        // A reader blocked opening the pipe is freed when a writer opens it. With O_NONBLOCK the
        // open fails while no reader waits, so it is retried every 100 ms.
        int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        finished.wait_for(lock, std::chrono::milliseconds(100));
    }
    lock.unlock();
    reader.join();
    EXPECT_FALSE(waitedOnThePipe) << "a read waited for a writer of the pipe";
    // gtest builds the message only on failure, when the list is not empty, so front() is never
    // read from an empty list.
    EXPECT_TRUE(unexpectedReasons.empty()) << unexpectedReasons.front();
}

TEST(FileAccess, MemoryForAFewBytesButNotForMoreThanTheMachineHas)
{
    // Zero bytes and 1 MiB fit; physical memory plus one byte, and the largest 64-bit size, do
    // not.
    EXPECT_TRUE(FitsInMemory(0));
    EXPECT_TRUE(FitsInMemory(1 << 20));
    // Physical pages times page size gives the machine's memory in bytes.
    const std::uint64_t machine = std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGESIZE));
    EXPECT_FALSE(FitsInMemory(machine + 1));
    EXPECT_FALSE(FitsInMemory(UINT64_MAX));
}
