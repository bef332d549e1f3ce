#include "inplacerewrite.h"

#include "fileerror.h"
#include "keptcopy.h"
#include "pathtext.h"
#include "platformfile.h"
#include "posixfile.h"
#include "terminationguard.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace tarnivo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t partSize = 1 << 20;

// How long the system holds another program's open of a leased file before it takes the lease
// away, less a margin: the time in which the original must be back.
Clock::duration leaseBreakTime()
{
    int seconds = 45;
    if (std::FILE* setting = std::fopen("/proc/sys/fs/lease-break-time", "r")) {
        if (std::fscanf(setting, "%d", &seconds) != 1)
            seconds = 45;
        std::fclose(setting);
    }
    return std::chrono::seconds(std::max(seconds - 1, 0));
}

// The file's write lease, where the system grants one (the file's owner, or a process that may
// take leases, on a local file that no other program holds open).
class WriteLease {
public:
    explicit WriteLease(int file) : file_(file), held_(::fcntl(file, F_SETLEASE, F_WRLCK) == 0) {}

    bool held() const { return held_; }

    // Whether another program waits to open the file for writing (or the lease is gone), so that
    // the original must be put back before the lease is let go.
    bool writerWaits()
    {
        if (!held_ || ::fcntl(file_, F_GETLEASE) != F_UNLCK)
            return false;
        if (writerSeen_ == Clock::time_point())
            writerSeen_ = Clock::now();
        return true;
    }

    // Whether a waiting writer may still be held back.
    bool inTime() const
    {
        return writerSeen_ == Clock::time_point() || Clock::now() - writerSeen_ < leaseBreakTime();
    }

private:
    int file_;
    bool held_;
    Clock::time_point writerSeen_;
};

// Whether the file opened for writing is the one that was read, as it was read.
bool isAsRead(const struct stat& now, const InPlaceRewrite& rewrite)
{
    if (isUnchanged(now, rewrite.original))
        return true;
    // Opening a file of an overlay's lower layer for writing copies it up, with a new change time
    // and maybe a new inode; its content is compared with what was read instead.
    return rewrite.mayBeCopiedUp && rewrite.readDigest && S_ISREG(now.st_mode) &&
           now.st_size == rewrite.original.st_size && now.st_mtim.tv_sec == rewrite.original.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == rewrite.original.st_mtim.tv_nsec;
}

// Puts the original content back over the first `overwritten` bytes and gives the file its
// original size, a part at a time while `inTime` allows. False when it stopped or failed.
bool restore(int target, const KeptCopy& copy, std::uint64_t overwritten, const std::function<bool()>& inTime)
{
    std::string part;
    const std::uint64_t end = std::min(overwritten, copy.size());
    for (std::uint64_t offset = 0; offset < end;) {
        if (!inTime())
            return false;
        part.resize(static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, partSize)));
        const ssize_t done = readSome(copy.descriptor(), part.data(), part.size(), offset);
        if (done <= 0)
            return false;
        const std::string_view piece(part.data(), static_cast<std::size_t>(done));
        if (!writeAll(target, std::span(&piece, 1), offset))
            return false;
        offset += piece.size();
    }
    return ::ftruncate(target, static_cast<off_t>(copy.size())) == 0 && ::fsync(target) == 0;
}

// Says on standard error, as the process ends, where the original of a file it left half
// rewritten is.
void tellWhereTheOriginalIs(const std::filesystem::path& path, const KeptCopy& copy)
{
    const std::string text = std::string(program_invocation_short_name) + ": " + shownName(path) +
                             " was left half rewritten; its original content is kept in " + copy.shownName() + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace

void rewriteInPlace(const InPlaceRewrite& rewrite)
{
    const std::filesystem::path& path = rewrite.path;
    Descriptor target(::openat(rewrite.folder, rewrite.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!target && (errno == ENOENT || errno == ELOOP))
        throw changedByAnotherProgram(path);
    struct stat opened;
    if (!target || ::fstat(target.get(), &opened) != 0)
        throw cannotWrite(path, reasonOf(errno));
    if (!isAsRead(opened, rewrite))
        throw changedByAnotherProgram(path);

    WriteLease lease(target.get());
    ContentDigest copied;
    KeptCopy copy = KeptCopy::make(path, {static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino)},
                                   target.get(), static_cast<std::uint64_t>(opened.st_size),
                                   rewrite.readDigest ? &copied : nullptr);
    struct stat now;
    if (::fstat(target.get(), &now) != 0 || !isUnchanged(now, opened) ||
        (rewrite.readDigest && copied.value() != rewrite.readDigest->value()) || lease.writerWaits()) {
        copy.remove();
        throw changedByAnotherProgram(path);
    }
    // With the new size reserved first, a full disk or quota stops the rewrite before any byte
    // changes.
    if (::fallocate(target.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(rewrite.size)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        const int error = errno;
        copy.remove();
        throw cannotWrite(path, reasonOf(error));
    }

    CriticalSection rewriting;
    ContentDigest written; // where no lease keeps other writers out, to read the file back against
    std::uint64_t done = 0, touched = 0; // written whole, and written at all
    int error = 0;
    bool writerWaits = false;
    std::string part;
    while (done < rewrite.size && !error && !writerWaits && !terminationRequested()) {
        part.resize(static_cast<std::size_t>(std::min<std::uint64_t>(rewrite.size - done, partSize)));
        const ssize_t read = readSome(rewrite.content, part.data(), part.size(), done);
        const std::string_view piece(part.data(), static_cast<std::size_t>(std::max<ssize_t>(read, 0)));
        touched = done + piece.size();
        if (read <= 0 || !writeAll(target.get(), std::span(&piece, 1), done)) {
            error = read == 0 ? EIO : errno;
            break;
        }
        // Each part reaches the disk before the next is written, so that a signal is answered
        // within one part's time rather than after one long final flush.
        ::sync_file_range(target.get(), static_cast<off_t>(done), static_cast<off_t>(piece.size()),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        if (!lease.held())
            written.add(piece);
        done += piece.size();
        observePlacement(PlacementStep::InPlacePartWritten, path);
        writerWaits = lease.writerWaits();
    }
    const bool complete = done == rewrite.size && !error && !writerWaits && !terminationRequested();
    if (complete && (::ftruncate(target.get(), static_cast<off_t>(rewrite.size)) != 0 || ::fsync(target.get()) != 0))
        error = errno;

    if (complete && !error) {
        if (!lease.held()) {
            ContentDigest found;
            struct stat after;
            if (!digestBytes(target.get(), rewrite.size, found) || ::fstat(target.get(), &after) != 0 ||
                static_cast<std::uint64_t>(after.st_size) != rewrite.size || found.value() != written.value())
                throw FileError(changedByAnotherProgram(path).what(),
                                changedByAnotherProgram(path).reason() + "; its original content is kept in " + copy.shownName());
        }
        copy.remove();
        return;
    }

    const bool restored = restore(target.get(), copy, touched, [&] { return !terminationGraceOver() && lease.inTime(); });
    if (restored)
        copy.remove();
    if (terminationRequested()) {
        if (!restored)
            tellWhereTheOriginalIs(path, copy);
        endAsTerminated();
    }
    const FileError failure = writerWaits ? changedByAnotherProgram(path) : cannotWrite(path, reasonOf(error));
    if (restored)
        throw failure;
    throw FileError(failure.what(), failure.reason() + "; its original content is kept in " + copy.shownName());
}

} // namespace tarnivo
