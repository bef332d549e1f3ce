#include "inplacerewrite.h"

#include "fileerror.h"
#include "keptcopy.h"
#include "linuxfile.h"
#include "pathtext.h"
#include "platformfile.h"
#include "replacingprogram.h"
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

// Whether bytes `from` to `to` of a file are those of `expected` at the same offsets. Stops with
// false once `carryOn` says no.
bool sameBytes(int file, int expected, std::uint64_t from, std::uint64_t to, const std::function<bool()>& carryOn)
{
    std::string found, wanted;
    for (std::uint64_t at = from; at < to; at += found.size()) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, partSize));
        found.resize(count);
        wanted.resize(count);
        if (!carryOn() || readSome(file, found.data(), count, at) != static_cast<ssize_t>(count) ||
            readSome(expected, wanted.data(), count, at) != static_cast<ssize_t>(count) || found != wanted)
            return false;
    }
    return true;
}

bool always()
{
    return true;
}

// Has the program tell, as the process ends, where the original of a file it left half rewritten is.
void tellWhereTheOriginalIs(const std::filesystem::path& path, const KeptCopy& copy)
{
    if (const auto& tell = replacingProgram().tellAsTheProcessEnds)
        tell(shownName(path) + " was left half rewritten; its original content is kept in " + copy.shownName());
}

FileError mixedWriters(const std::filesystem::path& path, const KeptCopy& copy)
{
    return FileError(changedByAnotherProgram(path).what(),
                     "Both programs wrote to it at once, so it may hold a mix of the two; its original content is kept in " +
                         copy.shownName());
}

FileError withCopyKept(const FileError& failure, const KeptCopy& copy)
{
    return FileError(failure.what(), failure.reason() + "; its original content is kept in " + copy.shownName());
}

// Why writing over the file stopped.
enum class Stop {
    None,        // it did not: all of it is written, or put back
    NotWanted,   // the conversion is no longer wanted, or the process is to end
    Failed,      // a write failed
    WriterWaits, // another program waits to write the file, held back by the lease
    NameMoved,   // the file's name leads to another file now (a save by rename), or to none
    LeaseLost,   // another program may have been let in, and nothing was written since
    Mixed,       // another program may have written along with this rewrite
};

// The file being rewritten, and what this rewrite has left in it: the new content's first
// `written_` bytes over the original, of which the original's first `restored_` are back, at
// `size_` bytes.
class Overwriting {
public:
    Overwriting(const InPlaceRewrite& rewrite, int target, const struct stat& opened, KeptCopy& copy, WriteLease& lease)
        : rewrite_(rewrite), target_(target), opened_(opened), copy_(copy), lease_(lease), size_(copy.size())
    {
    }

    Stop writeNewContent();
    Stop putOriginalBack();
    int error() const { return error_; }

    // Leaves the file to another program that may have been let in, saying that it may hold a mix
    // of both programs' writes, and where the original is.
    [[noreturn]] void leaveToTheOtherProgram();

private:
    bool carryOn() const { return rewrite_.wanted() && !DeferredTermination::requested(); }
    bool nameLeadsHere() const;
    bool asLeft(const std::function<bool()>& carryOn) const;
    bool holdsAhead(int expected, std::uint64_t from, std::uint64_t to) const;
    Stop lookAtLease(bool restoring, bool afterWriting);
    Stop writeHeld(std::string_view piece, std::uint64_t& end, bool restoring);
    Stop resize(std::uint64_t size, bool restoring);

    const InPlaceRewrite& rewrite_;
    int target_;
    const struct stat& opened_;
    KeptCopy& copy_;
    WriteLease& lease_;
    std::uint64_t written_ = 0, restored_ = 0, size_;
    int error_ = 0;
};

bool Overwriting::nameLeadsHere() const
{
    struct stat named;
    return ::fstatat(rewrite_.folder, rewrite_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == opened_.st_dev && named.st_ino == opened_.st_ino;
}

bool Overwriting::asLeft(const std::function<bool()>& carryOn) const
{
    struct stat now;
    if (::fstat(target_, &now) != 0 || static_cast<std::uint64_t>(now.st_size) != size_)
        return false;
    const std::uint64_t back = std::min(restored_, size_), over = std::clamp(written_, back, size_);
    return sameBytes(target_, copy_.file(), 0, back, carryOn) &&
           sameBytes(target_, rewrite_.content, back, over, carryOn) &&
           sameBytes(target_, copy_.file(), over, size_, carryOn);
}

// Where no lease keeps other writers out: whether the file still has the size this rewrite left it
// at, and from `from` to `to` the bytes of `expected` that it left there, which are to be written
// over next: the original's, as new content goes over them, or the new content's, as the original
// is put back.
bool Overwriting::holdsAhead(int expected, std::uint64_t from, std::uint64_t to) const
{
    struct stat now;
    return ::fstat(target_, &now) == 0 && static_cast<std::uint64_t>(now.st_size) == size_ &&
           sameBytes(target_, expected, from, std::max(from, to), always);
}

// Where a lease was granted, whether it lets the next write be made (or, just after a write,
// whether that write was made while it held). While another program waits, the new content stops
// and the original may still be put back.
Stop Overwriting::lookAtLease(bool restoring, bool afterWriting)
{
    if (!lease_.granted())
        return Stop::None;
    switch (lease_.state()) {
    case WriteLease::State::Whole:
        return Stop::None;
    case WriteLease::State::Breaking:
        return restoring ? Stop::None : Stop::WriterWaits;
    case WriteLease::State::Lost:
        break;
    }
    return afterWriting ? Stop::Mixed : Stop::LeaseLost;
}

// Writes `piece` from `end` on, and moves `end` past what was written. The lease is looked at just
// before and just after: a write is made only while it holds every other writer back.
Stop Overwriting::writeHeld(std::string_view piece, std::uint64_t& end, bool restoring)
{
    if (const Stop stop = lookAtLease(restoring, false); stop != Stop::None)
        return stop;
    observePlacement(PlacementStep::InPlacePartChecked, rewrite_.path);
    std::uint64_t landed = 0;
    const bool wrote = writeAll(target_, std::span(&piece, 1), end, &landed);
    const int error = errno;
    // Each part reaches the disk before the next is written, so that a signal is answered within
    // one part's time rather than after one long final flush.
    if (landed > 0)
        ::sync_file_range(target_, static_cast<off_t>(end), static_cast<off_t>(landed),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    end += landed;
    size_ = std::max(size_, end);
    if (const Stop stop = lookAtLease(restoring, true); stop != Stop::None)
        return stop;
    if (wrote)
        return Stop::None;
    error_ = error;
    return Stop::Failed;
}

// Gives the file its final size and makes it durable, as a write under the lease.
Stop Overwriting::resize(std::uint64_t size, bool restoring)
{
    if (const Stop stop = lookAtLease(restoring, false); stop != Stop::None)
        return stop;
    const bool resized = ::ftruncate(target_, static_cast<off_t>(size)) == 0;
    if (resized)
        size_ = size;
    const bool durable = resized && ::fsync(target_) == 0;
    const int error = errno;
    if (const Stop stop = lookAtLease(restoring, true); stop != Stop::None)
        return stop;
    if (durable)
        return Stop::None;
    error_ = error;
    return Stop::Failed;
}

Stop Overwriting::writeNewContent()
{
    std::string part;
    while (written_ < rewrite_.size) {
        if (!carryOn())
            return Stop::NotWanted;
        part.resize(static_cast<std::size_t>(std::min<std::uint64_t>(rewrite_.size - written_, partSize)));
        const ssize_t read = readSome(rewrite_.content, part.data(), part.size(), written_);
        if (read <= 0) {
            error_ = read == 0 ? EIO : errno;
            return Stop::Failed;
        }
        const std::string_view piece(part.data(), static_cast<std::size_t>(read));
        if (!nameLeadsHere())
            return Stop::NameMoved;
        // Where no lease keeps other writers out, the file must still be as this rewrite left it,
        // and the bytes about to be written over the original's.
        if (!lease_.granted() && !holdsAhead(copy_.file(), written_, std::min(written_ + piece.size(), copy_.size())))
            return Stop::Mixed;
        if (const Stop stop = writeHeld(piece, written_, false); stop != Stop::None)
            return stop;
        observePlacement(PlacementStep::InPlacePartWritten, rewrite_.path);
    }
    if (!carryOn())
        return Stop::NotWanted;
    if (!lease_.granted() && !holdsAhead(copy_.file(), 0, 0))
        return Stop::Mixed;
    if (const Stop stop = resize(rewrite_.size, false); stop != Stop::None)
        return stop;
    // Read back where no lease kept other writers out.
    if (!lease_.granted() && !asLeft([] { return !DeferredTermination::requested(); }))
        return Stop::Mixed;
    return nameLeadsHere() ? Stop::None : Stop::NameMoved;
}

// Where no lease keeps other writers out, the original goes back only over what this rewrite
// wrote, and the file is read back once it is back: another program's write that landed meanwhile
// is never written over.
Stop Overwriting::putOriginalBack()
{
    Stop stop = Stop::None;
    const PartsRead read = readParts(copy_.file(), std::min(written_, copy_.size()),
                                     [&](std::string_view part, std::uint64_t) {
                                         if (terminationGraceOver())
                                             return false;
                                         if (!lease_.granted() &&
                                             !holdsAhead(rewrite_.content, restored_, restored_ + part.size())) {
                                             stop = Stop::Mixed;
                                             return false;
                                         }
                                         stop = writeHeld(part, restored_, true);
                                         return stop == Stop::None;
                                     });
    if (stop != Stop::None)
        return stop;
    if (read != PartsRead::All)
        return Stop::Failed;
    if (!lease_.granted() && !holdsAhead(rewrite_.content, restored_, written_))
        return Stop::Mixed;
    if (const Stop resized = resize(copy_.size(), true); resized != Stop::None)
        return resized;
    if (!lease_.granted() && !asLeft([] { return !terminationGraceOver(); }))
        return Stop::Mixed;
    return Stop::None;
}

void Overwriting::leaveToTheOtherProgram()
{
    if (written_ == 0) {
        // Nothing of this rewrite's is in the file: it is the original, or the other program's.
        copy_.remove();
        if (DeferredTermination::requested())
            endAsTerminated();
        throw changedByAnotherProgram(rewrite_.path);
    }
    if (DeferredTermination::requested()) {
        tellWhereTheOriginalIs(rewrite_.path, copy_);
        endAsTerminated();
    }
    // Whether the other program's write covers all of this rewrite's cannot be told: what differs
    // from what this rewrite left may be only part of the file.
    throw mixedWriters(rewrite_.path, copy_);
}

// Opens the file that the name leads to for writing, when it is still the file as it was read.
// Throws "was changed by another program" or "Cannot write file".
Descriptor openAsRead(const InPlaceRewrite& rewrite, struct stat& opened)
{
    const std::filesystem::path& path = rewrite.path;
    Descriptor target = openRegularFile(rewrite.folder, rewrite.name, O_RDWR | O_NONBLOCK, opened);
    if (!target && (opened.st_mode != 0 || errno == ENOENT))
        throw changedByAnotherProgram(path);
    if (!target || ::fstat(target.get(), &opened) != 0)
        throw cannotWrite(path, reasonOf(errno));
    if (!isAsRead(opened, rewrite))
        throw changedByAnotherProgram(path);
    return target;
}

// Keeps a durable copy of the original, found to be what was read, and reserves the new size, so
// that a full disk or quota stops the rewrite before any byte of the file changes. Nothing when the
// rewrite is no longer wanted. Throws "was changed by another program" or "Cannot write file", with
// the copy removed.
std::optional<KeptCopy> keepTheOriginal(const InPlaceRewrite& rewrite, int target, const struct stat& opened,
                                        WriteLease& lease, const std::function<bool()>& carryOn)
{
    const std::filesystem::path& path = rewrite.path;
    ContentDigest copied;
    std::optional<KeptCopy> kept = KeptCopy::make(path, path, lastingIdentity(target, opened), target,
                                                  static_cast<std::uint64_t>(opened.st_size),
                                                  rewrite.readDigest ? &copied : nullptr, carryOn);
    if (DeferredTermination::requested()) {
        if (kept)
            kept->remove();
        endAsTerminated();
    }
    if (!kept)
        return std::nullopt;
    struct stat now;
    if (::fstat(target, &now) != 0 || !isUnchanged(now, opened) ||
        (rewrite.readDigest && copied.value() != rewrite.readDigest->value()) ||
        (lease.granted() && lease.state() != WriteLease::State::Whole)) {
        kept->remove();
        throw changedByAnotherProgram(path);
    }
    if (::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(rewrite.size)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        const int error = errno;
        kept->remove();
        throw cannotWrite(path, reasonOf(error));
    }
    return kept;
}

// Once the new content stopped short (`stopped`): the original goes back over what was written,
// and the copy goes with it, or stays, and is named, where the original could not be put back.
// False when the rewrite is no longer wanted and the file is as it was; otherwise throws why it
// stopped.
bool putBackOrKeep(const InPlaceRewrite& rewrite, Overwriting& file, Stop stopped, KeptCopy& copy)
{
    const std::filesystem::path& path = rewrite.path;
    const int error = file.error();
    const Stop back = file.putOriginalBack();
    if (back == Stop::LeaseLost || back == Stop::Mixed)
        file.leaveToTheOtherProgram();
    const bool restored = back == Stop::None;
    if (restored)
        copy.remove();
    if (DeferredTermination::requested()) {
        if (!restored)
            tellWhereTheOriginalIs(path, copy);
        endAsTerminated();
    }
    if (stopped == Stop::NotWanted && restored)
        return false;
    // Another program came in, and the file holds part of this rewrite's content still.
    if (!restored && (stopped == Stop::NameMoved || stopped == Stop::WriterWaits))
        throw mixedWriters(path, copy);
    const FileError failure = stopped == Stop::Failed      ? cannotWrite(path, reasonOf(error))
                              : stopped == Stop::NotWanted ? cannotWrite(path, "The conversion was cancelled")
                                                           : changedByAnotherProgram(path);
    throw restored ? failure : withCopyKept(failure, copy);
}

} // namespace

// In named steps: open the file as it was read, keep its original, overwrite it with the new
// content (each part checked before and verified after, see Overwriting), and put the original back
// or keep its copy when that stopped short.
bool rewriteInPlace(const InPlaceRewrite& rewrite)
{
    struct stat opened;
    const Descriptor target = openAsRead(rewrite, opened);

    // From here on a termination signal waits for the file to be put right: the steps below ask
    // for it between their parts.
    DeferredTermination rewriting;
    const auto carryOn = [&] { return rewrite.wanted() && !DeferredTermination::requested(); };
    WriteLease lease(target.get(), rewrite.path, carryOn);
    if (DeferredTermination::requested())
        endAsTerminated();
    if (!rewrite.wanted())
        return false;
    std::optional<KeptCopy> kept = keepTheOriginal(rewrite, target.get(), opened, lease, carryOn);
    if (!kept)
        return false; // no longer wanted

    Overwriting file(rewrite, target.get(), opened, *kept, lease);
    const Stop stopped = file.writeNewContent();
    if (stopped == Stop::None) {
        kept->remove();
        return true;
    }
    if (stopped == Stop::LeaseLost || stopped == Stop::Mixed)
        file.leaveToTheOtherProgram();
    return putBackOrKeep(rewrite, file, stopped, *kept);
}

} // namespace tarnivo
