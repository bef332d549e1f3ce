// The Linux side of the safe replacement (platformfile.h). In this file, in order:
//   1. Folders and links: a folder opened once and held by its descriptor; a link's target.
//   2. Whether a file changed since it was read: times that may hide a change (filesystemkinds.h),
//      and then its content compared with what was read.
//   3. What new content must carry over: extended attributes, inode flags, owner and mode.
//   4. Identity: identityOf, isOneFile, comparableName.
//   5. InputFile: opened once through its name, links followed, then read at any offset.
//   6. FileReplacement: through the folder (new content unnamed until it takes the file's place)
//      or in place (several names, a folder that takes no new name, an overlay), and writing.
//   7. Putting in place: checking that the name still leads to the file as read, then naming the
//      content over it, or rewriting it in place (inplacerewrite.cpp).
//   8. commitAll: one flush for many files (durability.cpp), then each put in place in order;
//      pendingLimit, by the descriptors a waiting file holds.
// Beside it: linuxfile (descriptors, unnamed files, whole reads and writes), writelease (other
// writers held back), keptcopy, durability, terminationguard, and callseams (where tests make
// calls fail).
#include "platformfile.h"

#include "callseams.h"
#include "changetimes.h"
#include "contentdigest.h"
#include "durability.h"
#include "fileerror.h"
#include "filesystemkinds.h"
#include "inplacerewrite.h"
#include "keptcopy.h"
#include "linuxfile.h"
#include "replacingprogram.h"
#include "terminationguard.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <ctime>
#include <linux/fs.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// How far writing goes between starting the disk on what it wrote, and reading between letting
// go of what it read.
constexpr std::uint64_t pagesStep = 8 << 20;
constexpr int maxLinksFollowed = 40;

// A folder that holds a file, by descriptor. One that may not be read (permissions -wx) is held
// all the same, as a path only: files in it can still be opened, created and renamed, but it
// cannot be synced itself.
struct Folder {
    Descriptor descriptor;
    bool syncable = false;
    FileIdentity identity;
    std::once_flag flagsRead;
    int flags = ~0; // see folderFlags
    std::once_flag kindRead;
    bool fineTimes = false; // see timesMayHideChanges
    std::once_flag namingKnown;
    bool unnamedCanBeNamed = false; // see unnamedFilesCanBeNamed: asked once for a batch's files
};

std::shared_ptr<Folder> openFolder(int at, const std::filesystem::path& path)
{
    const char* name = path.empty() ? "." : path.c_str();
    auto folder = std::make_shared<Folder>();
    folder->descriptor.reset(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder->syncable = bool(folder->descriptor);
    if (!folder->descriptor && errno == EACCES)
        folder->descriptor.reset(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    if (!folder->descriptor || ::fstat(folder->descriptor.get(), &status) != 0)
        return nullptr;
    folder->identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return folder;
}

// The folder of files named from the working folder, shared by the files of a batch while any of
// them holds it: a batch from one folder opens it once, not once for each file.
std::shared_ptr<Folder> sharedFolder(const std::filesystem::path& path)
{
    static std::mutex lock;
    static std::filesystem::path lastPath;
    static std::weak_ptr<Folder> last;
    const std::lock_guard held(lock);
    std::shared_ptr<Folder> folder = last.lock();
    if (folder && path == lastPath)
        return folder;
    folder = openFolder(AT_FDCWD, path);
    if (folder) {
        lastPath = path;
        last = folder;
    }
    return folder;
}

std::string readLink(int folder, const std::string& name)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t size = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (size < 0)
            return {};
        if (static_cast<std::size_t>(size) < target.size()) {
            target.resize(static_cast<std::size_t>(size));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

StampTime stampOf(const timespec& time)
{
    return {time.tv_sec, time.tv_nsec};
}

// Whether another program's change to the file after it was read could leave its size and times
// as they were; a change stamps both the modification and the change time. A file on its folder's
// device lies on the folder's file system, which stays mounted while the folder is held, so the
// folder's answer serves all its files.
bool timesMayHideChanges(int file, const struct stat& status, Folder& folder)
{
    bool fineTimes = false;
    if (static_cast<std::uint64_t>(status.st_dev) == folder.identity.device) {
        std::call_once(folder.kindRead, [&] { folder.fineTimes = keepsFineTimes(folder.descriptor.get()); });
        fineTimes = folder.fineTimes;
    } else {
        fineTimes = keepsFineTimes(file);
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return tarnivo::timesMayHideChanges(fineTimes, {stampOf(status.st_mtim), stampOf(status.st_ctim)}, stampOf(now));
}

// Whether the file a name leads to holds what was read, byte for byte, as `digest` has it. Throws
// "Cannot write file" for `path` when it cannot be looked at or read for another reason than that.
bool holdsWhatWasRead(const std::filesystem::path& path, int folder, const std::string& name, const struct stat& read,
                      const ContentDigest& digest)
{
    struct stat status;
    const Descriptor file = openRegularFile(folder, name, O_RDONLY | O_NONBLOCK, status);
    if (!file && status.st_mode == 0 && errno != ENOENT)
        throw cannotWrite(path, reasonOf(errno));
    if (!file || status.st_dev != read.st_dev || status.st_ino != read.st_ino)
        return false;
    ContentDigest found;
    if (digestBytes(file.get(), static_cast<std::uint64_t>(read.st_size), found))
        return found.value() == digest.value();
    const int error = errno;
    struct stat now;
    if (::fstat(file.get(), &now) == 0 && now.st_size < read.st_size)
        return false; // shorter now
    throw cannotWrite(path, reasonOf(error));
}

// The names of a file's extended attributes; none where the file system keeps none, and nothing
// when they cannot be read.
std::optional<std::vector<std::string>> attributeNames(int file)
{
    std::string names(1024, '\0');
    ssize_t size;
    while ((size = ::flistxattr(file, names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 2);
    if (size < 0 && errno != ENOTSUP)
        return std::nullopt;
    std::vector<std::string> list;
    for (std::size_t begin = 0; begin < static_cast<std::size_t>(std::max<ssize_t>(size, 0));
         begin = names.find('\0', begin) + 1)
        list.emplace_back(names.c_str() + begin);
    return list;
}

bool copyAttribute(int from, int to, const std::string& name)
{
    std::string value(256, '\0');
    ssize_t length;
    while ((length = ::fgetxattr(from, name.c_str(), value.data(), value.size())) < 0 && errno == ERANGE)
        value.resize(value.size() * 2);
    return length >= 0 && ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(length), 0) == 0;
}

// The inode flags of a folder that new files in it may take from it; all of them when they cannot
// be read.
int folderFlags(Folder& folder)
{
    std::call_once(folder.flagsRead, [&] {
        int flags = 0;
        if (folder.syncable && ::ioctl(folder.descriptor.get(), FS_IOC_GETFLAGS, &flags) == 0)
            folder.flags = flags;
    });
    return folder.flags;
}

// Gives the new file the original's inode flags that a user may set (no dump, no access time, ...)
// and its project. False when they cannot be given; true where the file system has neither. A new
// file takes such flags and a project only from its folder, so where neither the original nor the
// folder has any, there is nothing to give.
bool copyInodeFlags(int from, int to, int folder)
{
    constexpr int userFlags = (FS_FL_USER_MODIFIABLE | FS_NOCOW_FL) & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    int wanted = 0, flags = 0;
    if (::ioctl(from, FS_IOC_GETFLAGS, &wanted) != 0)
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
    if ((wanted | folder) & userFlags) {
        if (::ioctl(to, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        if ((flags & userFlags) != (wanted & userFlags)) {
            flags = (flags & ~userFlags) | (wanted & userFlags);
            int given = 0;
            if (::ioctl(to, FS_IOC_SETFLAGS, &flags) != 0 || ::ioctl(to, FS_IOC_GETFLAGS, &given) != 0 || given != flags)
                return false;
        }
    }
    fsxattr wantedProject{}, project{};
    if (::ioctl(from, FS_IOC_FSGETXATTR, &wantedProject) != 0)
        return true;
    if (wantedProject.fsx_projid == 0 && !(folder & FS_PROJINHERIT_FL))
        return true;
    if (::ioctl(to, FS_IOC_FSGETXATTR, &project) != 0)
        return false;
    if (project.fsx_projid == wantedProject.fsx_projid)
        return true;
    project.fsx_projid = wantedProject.fsx_projid;
    return ::ioctl(to, FS_IOC_FSSETXATTR, &project) == 0;
}

// Gives the new file what the original has beyond its content: owner and group, permission bits,
// extended attributes, the access control list among them, and nothing that the folder gave it
// instead (a default access control list), and inode flags. False when any of it cannot be.
bool copyAttributes(int from, int to, const struct stat& status, int folder)
{
    const auto wanted = attributeNames(from);
    const auto inherited = attributeNames(to);
    if (!wanted || !inherited)
        return false;
    for (const std::string& name : *inherited) {
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    // Owner before mode, since a change of owner clears the set-user-ID bits; mode before the
    // access control list, so that the list's mask is the one that stays.
    if (::fchown(to, status.st_uid, status.st_gid) != 0 || ::fchmod(to, status.st_mode & 07777) != 0)
        return false;
    return std::all_of(wanted->begin(), wanted->end(), [&](const std::string& name) { return copyAttribute(from, to, name); }) &&
           copyInodeFlags(from, to, folder);
}

// Where new content needs a temporary name from the start, what runs that died left under such
// names in the folder is removed, the first time this process writes there.
void removeDeadTemporariesOnce(const Folder& folder)
{
    static std::mutex lock;
    static std::set<std::pair<std::uint64_t, std::uint64_t>> cleaned;
    const std::lock_guard held(lock);
    if (cleaned.emplace(folder.identity.device, folder.identity.file).second)
        // litter only: what cannot be removed stays
        removeDeadTemporaries(folder.descriptor.get(), replacingProgram().temporaryPrefix);
}

[[noreturn]] void throwCannotOpen(const std::filesystem::path& path, int error)
{
    if (error == EMFILE || error == ENFILE)
        throw TooManyOpenFiles(cannotOpen(path, reasonOf(error)));
    throw cannotOpen(path, reasonOf(error));
}

} // namespace

struct InputFile::Native {
    std::shared_ptr<Folder> folder;
    std::string name; // in the folder, links resolved
    Descriptor file;
    struct stat status {};
    // What was read from the start, where the size and times cannot tell a later change.
    std::shared_ptr<ContentDigest> digest;
    // Its replacement rewrites it in place, copying it first: its pages are worth keeping.
    mutable bool readAgain = false;
};

struct FileReplacement::Native {
    std::shared_ptr<Folder> folder;
    std::string name;
    struct stat original {};
    std::shared_ptr<const ContentDigest> readDigest;
    Descriptor content;
    std::string temporaryName; // in the folder; empty while the content has no name
    TemporaryFileGuard guard;
    bool inPlace = false;
    std::uint64_t written = 0;
    std::uint64_t started = 0; // written bytes up to here are on their way to the disk
    std::string unfinishedPage; // the written bytes after the last whole page

    void discard() noexcept;
    bool nameContent();
    bool rewriteInsteadOfRenaming(const std::filesystem::path& path, const std::function<bool()>& wanted);
    bool putInPlace(const std::filesystem::path& path, const std::function<bool()>& wanted);
    bool rewriteInPlace(const std::filesystem::path& path, const std::function<bool()>& wanted);
};

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Where identityOf asks the system once for each name, with no file opened, a listing would save
// nothing.
std::vector<std::optional<FileIdentity>> identitiesOf(std::span<const std::filesystem::path> paths)
{
    std::vector<std::optional<FileIdentity>> identities;
    identities.reserve(paths.size());
    for (const std::filesystem::path& path : paths)
        identities.push_back(identityOf(path));
    return identities;
}

bool isOneFile(const std::filesystem::path& one, const std::filesystem::path& other)
{
    const std::optional<FileIdentity> identity = identityOf(one);
    return identity && identity == identityOf(other);
}

std::string comparableName(const std::filesystem::path& path)
{
    return path.native();
}

// The name is resolved here once, a link at a time, each step relative to the folder reached so
// far. Only a regular file is ever opened, without following links, so that nothing swapped in
// later is ever read or written in its place, and no device acts on being opened.
InputFile::InputFile(const std::filesystem::path& path) : path_(path), native_(std::make_unique<Native>())
{
    std::filesystem::path folderPath = path.parent_path();
    std::filesystem::path name = path.filename();
    int at = AT_FDCWD;
    Native& n = *native_;
    for (int steps = 0;; ++steps) {
        if (steps > maxLinksFollowed)
            throwCannotOpen(path, ELOOP);
        std::shared_ptr<Folder> folder = at == AT_FDCWD ? sharedFolder(folderPath) : openFolder(at, folderPath);
        if (!folder)
            throwCannotOpen(path, errno);
        n.folder = std::move(folder);
        at = n.folder->descriptor.get();
        n.name = name.empty() ? "." : name.native();
        n.file = openRegularFile(at, n.name, O_RDONLY | O_NONBLOCK, n.status);
        if (n.file)
            break;
        if (S_ISLNK(n.status.st_mode)) {
            const std::filesystem::path target = readLink(at, n.name);
            // A link that is gone again is looked up anew, from the same folder.
            folderPath = target.empty() ? "." : target.parent_path();
            name = target.empty() ? name : target.filename();
            continue;
        }
        if (S_ISDIR(n.status.st_mode))
            throw cannotOpen(path, "Is a folder");
        if (n.status.st_mode != 0)
            throw cannotOpen(path, "Not a regular file");
        throwCannotOpen(path, errno);
    }
    if (timesMayHideChanges(n.file.get(), n.status, *n.folder))
        n.digest = std::make_shared<ContentDigest>();
}

InputFile::~InputFile() = default;

std::size_t InputFile::readAt(std::uint64_t offset, char* buffer, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t done = readSome(native_->file.get(), buffer + filled, count - filled, offset + filled);
        if (done < 0)
            throw cannotRead(path_, reasonOf(errno));
        if (done == 0)
            break;
        filled += static_cast<std::size_t>(done);
        // A read that ends at the size the file was opened with has found its end without another
        // read to tell it (a file grown since is told as changed when it is put in place). One
        // that goes past it, as where the system gives sizes short, goes on to a read of nothing.
        if (offset + filled == size())
            break;
    }
    if (native_->digest)
        native_->digest->addRead(offset, std::string_view(buffer, filled), size());
    // A file is not read again once read through, unless its content is to be compared (it has a
    // digest) or it is to be rewritten in place: its pages are let go behind the reading, so that
    // a large file is not held in memory twice, as itself and as its new content, whose pages are
    // then those it frees. One that turns out, as it is put in place, to need rewriting in place
    // is then read from the disk again.
    const std::uint64_t end = offset + filled;
    if (!native_->digest && !native_->readAgain && end / pagesStep != offset / pagesStep)
        ::posix_fadvise(native_->file.get(), 0, static_cast<off_t>(end / pagesStep * pagesStep), POSIX_FADV_DONTNEED);
    return filled;
}

FileIdentity InputFile::identity() const
{
    return {static_cast<std::uint64_t>(native_->status.st_dev), static_cast<std::uint64_t>(native_->status.st_ino)};
}

std::uint64_t InputFile::size() const
{
    return static_cast<std::uint64_t>(native_->status.st_size);
}

std::string InputFile::lastingIdentity() const
{
    return tarnivo::lastingIdentity(native_->file.get(), native_->status);
}

FileReplacement::FileReplacement(const InputFile& original) : path_(original.path()), native_(std::make_unique<Native>())
{
    const InputFile::Native& input = *original.native_;
    Native& n = *native_;
    n.folder = input.folder;
    n.name = input.name;
    n.original = input.status;
    n.readDigest = input.digest;
    const int folder = n.folder->descriptor.get();

    // The file itself must take writing, which replacing it through its folder would get past: a
    // read-only or immutable file, a read-only mount. Whether the name still leads to the file that
    // was read is checked again before anything is put in place.
    if (::faccessat(folder, n.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            throw changedByAnotherProgram(path_);
        // No write permission for the user; a read-only mount and an immutable file keep their
        // own reasons.
        throw cannotCreate(path_, errno == EACCES ? ReadOnlyReason : reasonOf(errno));
    }

    // Writing to a file of an overlay's lower layer (a container's image) gives the name written to
    // a copy of its own, leaving the file's other names as they were; that it is of the lower layer
    // cannot be told without that copy.
    if (n.original.st_nlink > 1 && isOnOverlay(input.file.get()))
        throw cannotWrite(path_, "Its other names could keep the old content on this overlay file system");

    // A new file in place of one with several names would part it from its other names; in a
    // folder whose names cannot be replaced, it could not take the file's place.
    const int inherited = folderFlags(*n.folder);
    n.inPlace = n.original.st_nlink > 1 || (inherited != ~0 && (inherited & FS_APPEND_FL));
    if (!n.inPlace) {
        // The new content has no name until it is put in place, where the file system allows,
        // so that a killed process leaves nothing of it.
        std::call_once(n.folder->namingKnown, [&] { n.folder->unnamedCanBeNamed = unnamedFilesCanBeNamed(); });
        n.content = createUnnamedOrNamed(folder, n.temporaryName, replacingProgram().temporaryPrefix,
                                         n.folder->unnamedCanBeNamed);
        if (!n.temporaryName.empty()) {
            n.guard = TemporaryFileGuard(folder, n.temporaryName);
            removeDeadTemporariesOnce(*n.folder);
        }
        if (!n.content && errno != EACCES && errno != EPERM && errno != EROFS) {
            if (errno == EMFILE || errno == ENFILE)
                throw TooManyOpenFiles(cannotCreate(path_, reasonOf(errno)));
            throw cannotCreate(path_, reasonOf(errno));
        }
        n.inPlace = !n.content || !copyAttributes(input.file.get(), n.content.get(), n.original, inherited);
    }
    if (n.inPlace) {
        input.readAgain = true;
        n.discard();
        n.content = createInKeptCopies(path_);
    }
}

FileReplacement::~FileReplacement()
{
    native_->discard();
}

void FileReplacement::Native::discard() noexcept
{
    content.reset();
    if (!temporaryName.empty())
        ::unlinkat(folder->descriptor.get(), temporaryName.c_str(), 0);
    temporaryName.clear();
    guard.release();
}

void FileReplacement::write(std::span<const std::string_view> pieces)
{
    Native& n = *native_;
    // Each write begins on a page boundary, the bytes of an unfinished last page written again
    // with the next: the system then copies whole pages, and never has to write a page out twice
    // because the next write completed it. The pieces go to the system as one block: it copies one
    // large block many times faster than the same bytes as hundreds of small pieces.
    static const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t at = n.written - n.unfinishedPage.size();
    std::size_t size = n.unfinishedPage.size();
    for (std::string_view piece : pieces)
        size += piece.size();
    thread_local std::string block;
    block.resize(size);
    char* end = std::copy(n.unfinishedPage.begin(), n.unfinishedPage.end(), block.data());
    for (std::string_view piece : pieces)
        end = std::copy(piece.begin(), piece.end(), end);
    const std::string_view whole = block;
    if (!writeAll(n.content.get(), std::span(&whole, 1), at)) {
        // Content to be written over its original waits in the kept copies' folder.
        throw cannotWrite(path_, n.inPlace ? cannotKeepNewContent(reasonOf(errno)) : reasonOf(errno));
    }
    n.written = at + size;
    n.unfinishedPage.assign(whole.substr(size / pageSize * pageSize));
    // Start the disk on the whole pages written every few megabytes, rather than leave it all for
    // the final sync; asking for every small piece would cost more than it saves.
    const std::uint64_t wholePages = n.written - n.unfinishedPage.size();
    if (!n.inPlace && wholePages - n.started >= pagesStep) {
        ::sync_file_range(n.content.get(), static_cast<off_t>(n.started), static_cast<off_t>(wholePages - n.started),
                          SYNC_FILE_RANGE_WRITE);
        n.started = wholePages;
    }
}

// Gives unnamed content a name beside the file, just before it takes the file's place. False,
// with errno saying why, when it cannot have one.
bool FileReplacement::Native::nameContent()
{
    // Locked as named temporaries are, so that no other run takes it for one that a dead run left.
    ::flock(content.get(), LOCK_EX | LOCK_NB);
    if (!nameUnnamed(content.get(), folder->descriptor.get(), replacingProgram().temporaryPrefix, temporaryName))
        return false;
    guard = TemporaryFileGuard(folder->descriptor.get(), temporaryName);
    return true;
}

// The content is written over the file after all; it needs no name beside it for that, and one
// would outlast a crash.
bool FileReplacement::Native::rewriteInsteadOfRenaming(const std::filesystem::path& path,
                                                       const std::function<bool()>& wanted)
{
    if (!temporaryName.empty())
        ::unlinkat(folder->descriptor.get(), temporaryName.c_str(), 0);
    temporaryName.clear();
    guard.release();
    inPlace = true;
    return rewriteInPlace(path, wanted);
}

// False when the file is left as it was, since it is no longer wanted.
bool FileReplacement::Native::putInPlace(const std::filesystem::path& path, const std::function<bool()>& wanted)
{
    if (inPlace)
        return rewriteInPlace(path, wanted);
    const int at = folder->descriptor.get();
    if (readDigest && !holdsWhatWasRead(path, at, name, original, *readDigest))
        throw changedByAnotherProgram(path);
    struct stat now;
    const bool found = ::fstatat(at, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT)
        throw cannotWrite(path, reasonOf(errno));
    if (!found || !isUnchanged(now, original))
        throw changedByAnotherProgram(path);
    // Unnamed content is named only now, as it takes the file's place, so that no crash before
    // leaves a name of it. A disk that cannot take the name would fail a rewrite in place too,
    // after it had begun to write over the original.
    if (temporaryName.empty() && !nameContent()) {
        if (errno == EIO || errno == ENOSPC || errno == EDQUOT || errno == EROFS)
            throw cannotWrite(path, reasonOf(errno));
        return rewriteInsteadOfRenaming(path, wanted);
    }
    if (seams::renameat(at, temporaryName.c_str(), at, name.c_str()) == 0) {
        // The lock goes with the descriptor, closed once the batch is placed: no run takes the
        // file's own name for a temporary one.
        temporaryName.clear();
        guard.release();
        return true;
    }
    // A sticky folder may refuse to replace another's file; a mount point cannot be replaced.
    if (errno != EPERM && errno != EBUSY && errno != EXDEV)
        throw cannotWrite(path, reasonOf(errno));
    return rewriteInsteadOfRenaming(path, wanted);
}

bool FileReplacement::Native::rewriteInPlace(const std::filesystem::path& path, const std::function<bool()>& wanted)
{
    return tarnivo::rewriteInPlace({path, folder->descriptor.get(), name, original, readDigest.get(),
                                    readDigest && isOnOverlay(folder->descriptor.get()), content.get(), written, wanted});
}

namespace {

// Makes the names of files put in place last: a file renamed into place lasts once both its
// folder's new name and its own new count of names are on disk, which file systems without a
// journal write apart (a file rewritten in place was flushed as it was written). Gives each file's
// error, 0 when it is on disk under its name.
std::vector<int> makeNamesDurable(const std::vector<const FileReplacement::Native*>& files)
{
    std::vector<Flush> flushes, folderFlushes;
    std::vector<FileIdentity> folders;
    std::vector<std::size_t> folderOf(files.size()); // of each renamed file
    std::vector<std::size_t> renamed;               // the index of each
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileReplacement::Native& n = *files[i];
        if (n.inPlace)
            continue;
        folderOf[i] = static_cast<std::size_t>(std::find(folders.begin(), folders.end(), n.folder->identity) - folders.begin());
        if (folderOf[i] == folders.size()) {
            folders.push_back(n.folder->identity);
            folderFlushes.push_back({n.folder->syncable ? n.folder->descriptor.get() : -1, n.content.get(), n.original.st_dev, 0});
        }
        renamed.push_back(i);
        flushes.push_back({n.content.get(), n.content.get(), n.original.st_dev, 0});
    }
    flushes.insert(flushes.end(), folderFlushes.begin(), folderFlushes.end());
    const std::vector<int> flushErrors = flushTogether(flushes);
    std::vector<int> errors(files.size(), 0);
    for (std::size_t k = 0; k < renamed.size(); ++k) {
        const std::size_t i = renamed[k];
        errors[i] = flushErrors[k] != 0 ? flushErrors[k] : flushErrors[renamed.size() + folderOf[i]];
    }
    return errors;
}

} // namespace

void FileReplacement::commitAll(const std::vector<std::unique_ptr<FileReplacement>>& replacements,
                                const std::function<bool(std::size_t index)>& mayPlace,
                                const std::function<void(std::size_t index, const FileError* failure)>& placed)
{
    const std::size_t count = replacements.size();
    std::vector<Flush> contents;
    std::vector<std::size_t> flushed; // the index of each content flushed here
    for (std::size_t i = 0; i < count; ++i) {
        const Native& n = *replacements[i]->native_;
        // Content to be rewritten in place is copied first and synced where it lands.
        if (n.inPlace)
            continue;
        contents.push_back({n.content.get(), n.content.get(), n.original.st_dev, n.written});
        flushed.push_back(i);
    }
    const std::vector<int> flushErrors = flushTogether(contents);
    std::size_t synced = count;
    int syncError = 0;
    for (std::size_t k = 0; k < flushed.size() && synced == count; ++k) {
        if (flushErrors[k] != 0) {
            synced = flushed[k];
            syncError = flushErrors[k];
        }
    }

    std::vector<const Native*> put; // in order, from the first
    const auto tellPlaced = [&] {
        const std::vector<int> errors = makeNamesDurable(put);
        for (std::size_t i = 0; i < put.size(); ++i) {
            if (errors[i] == 0) {
                placed(i, nullptr);
                continue;
            }
            const FileError failure = cannotWrite(replacements[i]->path_, reasonOf(errors[i]));
            placed(i, &failure);
        }
    };
    for (std::size_t i = 0; i < synced; ++i) {
        Native& n = *replacements[i]->native_;
        observePlacement(PlacementStep::BeforeCheck, replacements[i]->path_);
        bool isPut = false;
        try {
            isPut = mayPlace(i) && n.putInPlace(replacements[i]->path_, [&] { return mayPlace(i); });
        } catch (...) {
            tellPlaced();
            throw;
        }
        if (!isPut) {
            tellPlaced();
            return;
        }
        put.push_back(&n);
    }
    tellPlaced();
    if (synced < count)
        throw cannotWrite(replacements[synced]->path_, reasonOf(syncError));
}

std::size_t pendingLimit()
{
    // Each waiting file holds two descriptors, and the file being converted three; some are left
    // for whatever else the process does.
    constexpr std::size_t perFile = 2, inWork = 3, spare = 8, most = 512;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    const std::size_t open = openDescriptorCount();
    const std::size_t free = limit.rlim_cur > open ? limit.rlim_cur - open : 0;
    return std::clamp<std::size_t>(free > inWork + spare ? (free - inWork - spare) / perFile : 1, 1, most);
}

} // namespace tarnivo
