#include "inplacerewrite.h"

#include "fileerror.h"
#include "keptcopy.h"
#include "pathtext.h"
#include "platformfile.h"
#include "posixfile.h"
#include "terminationguard.h"
#include "writelease.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace tarnivo {

namespace {

constexpr std::size_t partSize = 1 << 20;

// Whether the file opened for writing is the one that was read, as it was read.
bool isAsRead(const struct stat& now, const InPlaceRewrite& rewrite)
{
    if (isUnchanged(now, rewrite.original))
        return true;
    // Opening a file of an overlay's lower layer for writing copies it up, with a new change time
    // and maybe a new inode; its content is compared with what was read instead.
    return rewrite.mayBeCopiedUp && rewrite.readDigest && now.st_size == rewrite.original.st_size &&
           now.st_mtim.tv_sec == rewrite.original.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == rewrite.original.st_mtim.tv_nsec;
}

// Where no lease keeps other writers out: whether the file is still as this rewrite left it, ahead
// of writing `length` bytes at `offset`. Its size is what the original's and the written parts'
// make it, and the bytes about to be written over are still the original's.
bool stillOursAt(int target, const KeptCopy& copy, std::uint64_t offset, std::uint64_t length)
{
    struct stat now;
    if (::fstat(target, &now) != 0 || static_cast<std::uint64_t>(now.st_size) != std::max(copy.size(), offset))
        return false;
    const std::uint64_t end = std::min(offset + length, copy.size());
    std::string found, original;
    for (std::uint64_t at = offset; at < end; at += found.size()) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, partSize));
        found.resize(wanted);
        original.resize(wanted);
        if (readSome(target, found.data(), wanted, at) != static_cast<ssize_t>(wanted) ||
            readSome(copy.descriptor(), original.data(), wanted, at) != static_cast<ssize_t>(wanted) || found != original)
            return false;
    }
    return true;
}

// Puts the original content back over the first `overwritten` bytes and gives the file its
// original size, a part at a time while `inTime` allows. False when it stopped or failed.
bool restore(int target, const KeptCopy& copy, std::uint64_t overwritten, const std::function<bool()>& inTime)
{
    const PartsRead read = readParts(copy.descriptor(), std::min(overwritten, copy.size()),
                                     [&](std::string_view part, std::uint64_t offset) {
                                         return inTime() && writeAll(target, std::span(&part, 1), offset);
                                     });
    return read == PartsRead::All && ::ftruncate(target, static_cast<off_t>(copy.size())) == 0 && ::fsync(target) == 0;
}

// Says on standard error, as the process ends, where the original of a file it left half
// rewritten is.
void tellWhereTheOriginalIs(const std::filesystem::path& path, const KeptCopy& copy)
{
    const std::string text = std::string(program_invocation_short_name) + ": " + shownName(path) +
                             " was left half rewritten; its original content is kept in " + copy.shownName() + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

FileError withCopyKept(const FileError& failure, const KeptCopy& copy)
{
    return FileError(failure.what(), failure.reason() + "; its original content is kept in " + copy.shownName());
}

} // namespace

bool rewriteInPlace(const InPlaceRewrite& rewrite)
{
    const std::filesystem::path& path = rewrite.path;
    struct stat opened;
    Descriptor target = openRegularFile(rewrite.folder, rewrite.name, O_RDWR | O_NONBLOCK, opened);
    if (!target && (opened.st_mode != 0 || errno == ENOENT))
        throw changedByAnotherProgram(path);
    if (!target || ::fstat(target.get(), &opened) != 0)
        throw cannotWrite(path, reasonOf(errno));
    if (!isAsRead(opened, rewrite))
        throw changedByAnotherProgram(path);

    // From here on a termination signal waits for the file to be put right: the steps below ask
    // for it between their parts.
    CriticalSection rewriting;
    const auto carryOn = [&] { return rewrite.wanted() && !terminationRequested(); };
    WriteLease lease(target.get(), path, carryOn);
    if (terminationRequested())
        endAsTerminated();
    if (!rewrite.wanted())
        return false;
    const auto leaseBreaking = [&] { return lease.granted() && lease.state() != WriteLease::State::Whole; };
    ContentDigest copied;
    std::optional<KeptCopy> kept = KeptCopy::make(path, lastingIdentity(target.get(), opened), target.get(),
                                                  static_cast<std::uint64_t>(opened.st_size),
                                                  rewrite.readDigest ? &copied : nullptr, carryOn);
    if (terminationRequested()) {
        if (kept)
            kept->remove();
        endAsTerminated();
    }
    if (!kept)
        return false; // no longer wanted
    KeptCopy& copy = *kept;
    struct stat now;
    if (::fstat(target.get(), &now) != 0 || !isUnchanged(now, opened) ||
        (rewrite.readDigest && copied.value() != rewrite.readDigest->value()) || leaseBreaking()) {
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

    ContentDigest written; // where no lease keeps other writers out, to read the file back against
    std::uint64_t done = 0, touched = 0; // written whole, and written at all
    int error = 0;
    bool writerWaits = false, mixed = false;
    std::string part;
    while (done < rewrite.size && carryOn()) {
        part.resize(static_cast<std::size_t>(std::min<std::uint64_t>(rewrite.size - done, partSize)));
        const ssize_t read = readSome(rewrite.content, part.data(), part.size(), done);
        if (read <= 0) {
            error = read == 0 ? EIO : errno;
            break;
        }
        const std::string_view piece(part.data(), static_cast<std::size_t>(read));
        if (!lease.granted() && !stillOursAt(target.get(), copy, done, piece.size())) {
            mixed = true;
            break;
        }
        touched = done + piece.size();
        if (!writeAll(target.get(), std::span(&piece, 1), done)) {
            error = errno;
            break;
        }
        // Each part reaches the disk before the next is written, so that a signal is answered
        // within one part's time rather than after one long final flush.
        ::sync_file_range(target.get(), static_cast<off_t>(done), static_cast<off_t>(piece.size()),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        if (!lease.granted())
            written.add(piece);
        done += piece.size();
        observePlacement(PlacementStep::InPlacePartWritten, path);
        writerWaits = leaseBreaking();
        if (writerWaits)
            break;
    }
    bool complete = done == rewrite.size && !error && !writerWaits && !mixed && carryOn();
    if (complete && !lease.granted() && !stillOursAt(target.get(), copy, done, 0)) {
        complete = false;
        mixed = true;
    }
    if (complete && (::ftruncate(target.get(), static_cast<off_t>(rewrite.size)) != 0 || ::fsync(target.get()) != 0)) {
        complete = false;
        error = errno;
    }
    if (complete && !lease.granted()) {
        ContentDigest found;
        struct stat after;
        const PartsRead readBack = readParts(target.get(), rewrite.size, [&](std::string_view part, std::uint64_t) {
            found.add(part);
            return !terminationRequested();
        });
        mixed = readBack != PartsRead::All || ::fstat(target.get(), &after) != 0 ||
                static_cast<std::uint64_t>(after.st_size) != rewrite.size || found.value() != written.value();
        complete = !mixed;
    }
    if (complete) {
        copy.remove();
        return true;
    }

    // Another program wrote to the file along with this one: putting the original back could undo
    // its work, so the file is left as it is, and the original waits in its copy.
    if (mixed) {
        if (terminationRequested()) {
            tellWhereTheOriginalIs(path, copy);
            endAsTerminated();
        }
        throw FileError(changedByAnotherProgram(path).what(),
                        "Both programs wrote to it at once, so it may hold a mix of the two; its original content is "
                        "kept in " + copy.shownName());
    }
    const bool restored =
        restore(target.get(), copy, touched, [&] {
            return !terminationGraceOver() && (!lease.granted() || lease.state() != WriteLease::State::Lost);
        });
    if (restored)
        copy.remove();
    if (terminationRequested()) {
        if (!restored)
            tellWhereTheOriginalIs(path, copy);
        endAsTerminated();
    }
    if (!error && !writerWaits && restored)
        return false; // no longer wanted, and as it was
    const FileError failure = writerWaits ? changedByAnotherProgram(path)
                              : error     ? cannotWrite(path, reasonOf(error))
                                          : cannotWrite(path, "The conversion was cancelled");
    throw restored ? failure : withCopyKept(failure, copy);
}

} // namespace tarnivo
