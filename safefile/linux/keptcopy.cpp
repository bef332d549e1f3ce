#include "keptcopy.h"

#include "fileerror.h"
#include "keptcopyindex.h"
#include "pathtext.h"
#include "platformfile.h"
#include "replacingprogram.h"
#include "terminationguard.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnivo {

struct KeptCopy::Native {
    Descriptor folder;
    Descriptor file;
    std::string name;
    std::uint64_t size = 0;
};

namespace {

// Where the kept copies go: a folder the running user owns, and the folders below it that lead
// to them, made when missing.
struct KeptCopiesPlace {
    std::filesystem::path base;
    std::vector<std::string> below;
};

bool ownFolder(const char* path)
{
    struct stat status;
    return path && path[0] == '/' && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// XDG_STATE_HOME, which the XDG base directory rules say to make when it is missing, but only below
// a folder of the running user's own; nothing when it is relative, as the rules say, or not the
// user's.
std::optional<KeptCopiesPlace> stateHomePlace()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (!state || state[0] != '/')
        return std::nullopt;
    std::filesystem::path named = std::filesystem::path(state).lexically_normal();
    if (!named.has_filename())
        named = named.parent_path(); // it ended with a slash
    KeptCopiesPlace place{named, {replacingProgram().keptCopiesFolderName}};
    struct stat status;
    while (::stat(place.base.c_str(), &status) != 0 && errno == ENOENT && place.base.has_relative_path()) {
        place.below.insert(place.below.begin(), place.base.filename());
        place.base = place.base.parent_path();
    }
    if (!ownFolder(place.base.c_str()))
        return std::nullopt;
    return place;
}

// The state folder of the XDG base directory rules, but only in the running user's own folders:
// with another user's environment (sudo -E, su -m), the running user's home from the password
// database, so that nothing is ever made in someone else's home.
KeptCopiesPlace keptCopiesPlace()
{
    if (std::optional<KeptCopiesPlace> place = stateHomePlace())
        return *place;
    const char* home = std::getenv("HOME");
    if (!ownFolder(home)) {
        const passwd* user = ::getpwuid(::geteuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    return {home, {".local", "state", replacingProgram().keptCopiesFolderName}};
}

// The kept copies' folder, opened. Each folder below the base is reached through no link but the
// user's own, must belong to the running user, and is made when missing, private to the user whatever the
// umask, and synced into its parent before anything relies on it; the last must be writable by no
// one else. An invalid descriptor, with `problem` saying why, when it cannot be used.
Descriptor openKeptCopiesFolder(std::string& problem)
{
    const KeptCopiesPlace place = keptCopiesPlace();
    if (place.base.empty()) {
        problem = "the running user has no home folder";
        return Descriptor();
    }
    std::filesystem::path reached = place.base;
    Descriptor folder(::open(reached.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto fail = [&](const std::string& why) {
        problem = shownName(reached) + why;
        return Descriptor();
    };
    struct stat status;
    if (!folder || ::fstat(folder.get(), &status) != 0)
        return fail(": " + reasonOf(errno));
    if (status.st_uid != ::geteuid())
        return fail(" belongs to another user");
    for (const std::string& part : place.below) {
        reached /= part;
        Descriptor next(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat found;
        const bool link = !next && (errno == ELOOP || errno == ENOTDIR) &&
                          ::fstatat(folder.get(), part.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(found.st_mode);
        // A link of the user's own (a dotfile manager's ~/.local) is followed; another's is not.
        if (link && found.st_uid != ::geteuid())
            return fail(" is a link that belongs to another user");
        if (link)
            next.reset(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        else if (!next && errno == ENOENT && ::mkdirat(folder.get(), part.c_str(), 0700) == 0) {
            next.reset(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next || ::fchmod(next.get(), 0700) != 0 || ::fsync(next.get()) != 0 || ::fsync(folder.get()) != 0)
                return fail(": " + reasonOf(errno));
        }
        if (!next && errno == ENOTDIR)
            return fail(" is not a folder");
        if (!next || ::fstat(next.get(), &status) != 0)
            return fail(": " + reasonOf(errno));
        if (status.st_uid != ::geteuid())
            return fail(" belongs to another user");
        folder = std::move(next);
    }
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return fail(" may be written by others");
    return folder;
}

std::string cannotKeepCopy(const std::string& problem)
{
    return "Cannot keep a copy of the original in " + shownName(keptCopiesFolder()) + ": " + problem;
}

// Gives the whole copy its name: the unnamed file is linked in, the temporary one renamed, in
// either case never over another copy. False, with errno set, when it cannot be named.
bool nameCopy(int folder, int file, const std::string& temporaryName, const std::string& name)
{
    if (temporaryName.empty())
        return linkUnnamed(file, folder, name);
    if (::renameat2(folder, temporaryName.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without an exclusive rename; the folder is the user's alone.
    struct stat status;
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, temporaryName.c_str(), folder, name.c_str()) == 0;
}

} // namespace

std::filesystem::path keptCopiesFolder()
{
    KeptCopiesPlace place = keptCopiesPlace();
    for (const std::string& part : place.below)
        place.base /= part;
    return place.base;
}

// A run leaves nothing here where it can make files that no name leads to, however it ends;
// elsewhere (no /proc, a file system without such files) a copy that is not yet whole has a
// temporary name, which a run that died leaves. The folder is not made for this.
void removeKeptCopiesLeftovers()
{
    const std::filesystem::path folder = keptCopiesFolder();
    const Descriptor opened(folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!opened || ::fstat(opened.get(), &status) != 0 || status.st_uid != ::geteuid())
        return;
    const std::string failed = removeDeadTemporaries(opened.get(), replacingProgram().temporaryPrefix);
    if (!failed.empty())
        throw FileError("Cannot remove file " + tarnivo::shownName(folder / failed),
                        reasonOf(errno) + "; a run that did not finish left it there");
}

std::optional<KeptCopy> KeptCopy::make(const std::filesystem::path& path, const std::filesystem::path& original,
                                       const std::string& identity, int from, std::uint64_t size, ContentDigest* digest,
                                       const std::function<bool()>& carryOn)
{
    KeptCopy copy;
    Native& n = *copy.native_;
    n.size = size;
    std::string problem;
    n.folder = openKeptCopiesFolder(problem);
    if (!n.folder)
        throw cannotWrite(path, cannotKeepCopy(problem));
    // The copy has no name, or a temporary one that a termination signal removes, until it is
    // whole and on disk, so that a copy that can be found is a whole one.
    std::string temporaryName;
    n.file = createUnnamedOrNamed(n.folder.get(), temporaryName, replacingProgram().temporaryPrefix);
    TemporaryFileGuard guard;
    if (!temporaryName.empty())
        guard = TemporaryFileGuard(n.folder.get(), temporaryName);
    const auto discard = [&] {
        const int error = errno;
        if (!temporaryName.empty())
            ::unlinkat(n.folder.get(), temporaryName.c_str(), 0);
        return error;
    };
    if (!n.file)
        throw cannotWrite(path, cannotKeepCopy(reasonOf(discard())));

    int writeError = 0;
    const PartsRead read = readParts(from, size, [&](std::string_view part, std::uint64_t offset) {
        if (digest)
            digest->add(part);
        if (!writeAll(n.file.get(), std::span(&part, 1), offset)) {
            writeError = errno;
            return false;
        }
        observePlacement(PlacementStep::OriginalPartCopied, path);
        return carryOn();
    });
    if (read == PartsRead::Failed)
        throw cannotRead(path, reasonOf(discard()));
    if (read == PartsRead::Short) {
        discard();
        throw changedByAnotherProgram(path);
    }
    if (read == PartsRead::Stopped) {
        discard();
        if (writeError != 0)
            throw cannotWrite(path, cannotKeepCopy(reasonOf(writeError)));
        return std::nullopt;
    }
    if (::fsync(n.file.get()) != 0)
        throw cannotWrite(path, cannotKeepCopy(reasonOf(discard())));
    const std::time_t now = std::time(nullptr);
    for (int attempt = 1; n.name.empty(); ++attempt) {
        const std::string name = keptCopyName(original, identity, now, attempt);
        if (nameCopy(n.folder.get(), n.file.get(), temporaryName, name))
            n.name = name;
        else if (errno != EEXIST || attempt == 100)
            throw cannotWrite(path, cannotKeepCopy(reasonOf(discard())));
    }
    guard.release();
    if (::fsync(n.folder.get()) != 0) {
        const int error = errno;
        copy.remove();
        throw cannotWrite(path, cannotKeepCopy(reasonOf(error)));
    }
    return copy;
}

// The removal is flushed: a copy that a power cut brought back would be taken by the next run for
// the original of a rewrite that did not finish.
void KeptCopy::remove() noexcept
{
    Native& n = *native_;
    if (n.folder && !n.name.empty() && ::unlinkat(n.folder.get(), n.name.c_str(), 0) == 0)
        ::fsync(n.folder.get());
    n.name.clear();
}

std::string KeptCopy::shownName() const
{
    return tarnivo::shownName(keptCopiesFolder() / native_->name);
}

KeptCopy::KeptCopy() : native_(std::make_unique<Native>()) {}
KeptCopy::KeptCopy(KeptCopy&&) noexcept = default;
KeptCopy& KeptCopy::operator=(KeptCopy&&) noexcept = default;
KeptCopy::~KeptCopy() = default;

int KeptCopy::file() const
{
    return native_->file.get();
}

std::uint64_t KeptCopy::size() const
{
    return native_->size;
}

Descriptor createInKeptCopies(const std::filesystem::path& path)
{
    std::string problem;
    Descriptor folder = openKeptCopiesFolder(problem);
    if (!folder)
        throw cannotCreate(path, cannotKeepCopy(problem));
    std::string name;
    Descriptor file = createUnnamedOrNamed(folder.get(), name, replacingProgram().temporaryPrefix);
    if (!name.empty())
        ::unlinkat(folder.get(), name.c_str(), 0);
    if (!file)
        throw cannotCreate(path, cannotKeepCopy(reasonOf(errno)));
    return file;
}

std::string cannotKeepNewContent(const std::string& reason)
{
    return "Cannot keep the new content in " + shownName(keptCopiesFolder()) + ": " + reason;
}

} // namespace tarnivo
