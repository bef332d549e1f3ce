/*
 * Opens, reads, writes, identifies and names files through Linux system calls, mostly reporting
 * failure by return value and errno. Whole-file reading goes through readParts, which builds on
 * readSome. Named temporary files rest on an agreement between two functions: createUnnamedOrNamed
 * holds a lock on the file while it is open, and removeDeadTemporaries deletes only what it can
 * lock itself. Both check, after locking, that the name still leads to the file they hold.
 * Reopening, linking and finding the path of an open descriptor go through /proc/self/fd, which
 * may be missing.
 */
#include "linuxfile.h"

#include "callseams.h"
#include "filesystemkinds.h"
#include "keptcopyindex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarnivo {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Moving onto itself must not close the descriptor. Otherwise the source gives up its number
    // after the handover, since two owners would close it twice, the second time perhaps hitting a
    // file opened since.
    if (this != &other) {
        reset(other.descriptor_);
        other.descriptor_ = -1;
    }
    return *this;
}

void Descriptor::reset(int descriptor) noexcept
{
    if (descriptor_ >= 0) {
        // A failing function often returns while its descriptors are being closed, and close may
        // overwrite the errno that tells the caller why.
        const int error = errno;
        ::close(descriptor_);
        errno = error;
    }
    descriptor_ = descriptor;
}

bool isUnchanged(const struct stat& now, const struct stat& read)
{
    // The change time is compared too because a program can set the modification time back, which
    // itself moves the change time on. Device and inode tell a new file saved under the same name
    // from the one that was read.
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size &&
           now.st_mtim.tv_sec == read.st_mtim.tv_sec && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == read.st_ctim.tv_sec && now.st_ctim.tv_nsec == read.st_ctim.tv_nsec;
}

namespace {

// A digest of the file's handle where the file system keeps it for as long as the file lasts, across
// mounts, and never gives it to another file (see filesystemkinds.h).
std::optional<std::uint64_t> lastingHandle(int file)
{
    if (!keepsLastingHandles(file))
        return std::nullopt;
    alignas(file_handle) char buffer[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    // Goes in as the room available and comes back as the handle's real length, which bounds the
    // bytes digested below.
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(file, "", handle, &mount, AT_EMPTY_PATH) != 0)
        return std::nullopt;
    ContentDigest digest;
    digest.add(std::string_view(reinterpret_cast<const char*>(&handle->handle_type), sizeof handle->handle_type));
    digest.add(std::string_view(reinterpret_cast<const char*>(handle->f_handle), handle->handle_bytes));
    return digest.value();
}

// The path of an open file, links resolved, as /proc tells it; empty without /proc.
std::string realPathOf(int file)
{
    std::string path(PATH_MAX, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(file);
    const ssize_t size = ::readlink(link.c_str(), path.data(), path.size());
    // readlink adds no terminator and answers -1 on failure, so the string is cut to the bytes it
    // reported, or to nothing.
    path.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return path;
}

} // namespace

std::string lastingIdentity(int file, const struct stat& status)
{
    const auto wide = [](auto value) { return static_cast<unsigned long long>(value); };
    struct statx made {};
    char text[80];
    // statx can succeed without giving a creation time, so the mask is checked as well. Inode 255
    // made at second 16, nanosecond 10, gives "iff-b10-a"; the device number stays out of this
    // form because it may differ after a restart.
    if (::statx(file, "", AT_EMPTY_PATH, STATX_BTIME, &made) == 0 && (made.stx_mask & STATX_BTIME))
        std::snprintf(text, sizeof text, "i%llx-b%llx-%x", wide(status.st_ino), wide(made.stx_btime.tv_sec),
                      made.stx_btime.tv_nsec);
    else if (const std::optional<std::uint64_t> handle = lastingHandle(file))
        std::snprintf(text, sizeof text, "d%llx-i%llx-h%llx", wide(status.st_dev), wide(status.st_ino), wide(*handle));
    else
        std::snprintf(text, sizeof text, "d%llx-i%llx", wide(status.st_dev), wide(status.st_ino));
    const std::string path = realPathOf(file);
    return path.empty() ? text : text + placeIdentity(path);
}

std::string reasonOf(int error)
{
    if (error == EISDIR)
        return "Is a folder";
    return std::generic_category().message(error);
}

// Reads at a given offset without moving the descriptor's own position. It may give fewer bytes
// than asked for; 0 means the end of the file and -1 an error other than an interruption.
ssize_t readSome(int file, char* into, std::size_t count, std::uint64_t offset)
{
    ssize_t done;
    do
        done = ::pread(file, into, count, static_cast<off_t>(offset));
    while (done < 0 && errno == EINTR);
    return done;
}

bool writeAll(int file, std::span<const std::string_view> pieces, std::uint64_t offset, std::uint64_t* written)
{
    const std::uint64_t start = offset;
    if (written)
        *written = 0;
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    // An empty piece is left out: a write of no bytes answers 0, which below means a full disk.
    for (std::string_view piece : pieces)
        if (!piece.empty())
            vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    std::size_t first = 0;
    while (first < vectors.size()) {
        // One call takes at most IOV_MAX pieces; the outer loop sends the rest.
        const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
        ssize_t done = ::pwritev(file, vectors.data() + first, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0)
            errno = ENOSPC;
        if (done <= 0)
            return false;
        offset += static_cast<std::uint64_t>(done);
        if (written)
            *written = offset - start;
        // Skips the pieces written whole, then trims the one cut short. With pieces of 5 and 7
        // bytes and 8 written, the first is passed, 3 bytes remain to account for, and the second
        // goes on from its fourth byte with 4 left.
        for (; first < vectors.size() && static_cast<std::size_t>(done) >= vectors[first].iov_len; ++first)
            done -= static_cast<ssize_t>(vectors[first].iov_len);
        if (first < vectors.size()) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + done;
            vectors[first].iov_len -= static_cast<std::size_t>(done);
        }
    }
    return true;
}

PartsRead readParts(int file, std::uint64_t size,
                    const std::function<bool(std::string_view part, std::uint64_t offset)>& use)
{
    constexpr std::size_t partSize = 1 << 20;
    // The buffer is no larger than the file needs. A size of 2,500,000 gives parts of 1,048,576,
    // 1,048,576 and 402,848 bytes when no read comes up short; a size of 0 never calls `use` and
    // ends as All.
    std::string part(static_cast<std::size_t>(std::min<std::uint64_t>(size, partSize)), '\0');
    for (std::uint64_t offset = 0; offset < size;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, part.size()));
        const ssize_t done = readSome(file, part.data(), wanted, offset);
        if (done < 0)
            return PartsRead::Failed;
        if (done == 0)
            return PartsRead::Short;
        if (!use(std::string_view(part.data(), static_cast<std::size_t>(done)), offset))
            return PartsRead::Stopped;
        offset += static_cast<std::uint64_t>(done);
    }
    return PartsRead::All;
}

bool digestBytes(int file, std::uint64_t size, ContentDigest& digest)
{
    const PartsRead read = readParts(file, size, [&](std::string_view part, std::uint64_t) {
        digest.add(part);
        return true;
    });
    // Reaching the end early is no system error and sets no errno, so one is supplied for the
    // caller. The digest has by then taken in the bytes that were read.
    if (read == PartsRead::Short)
        errno = EIO;
    return read == PartsRead::All;
}

Descriptor openRegularFile(int folder, const std::string& name, int flags, struct stat& status)
{
    status = {};
    const Descriptor path(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!path || ::fstat(path.get(), &status) != 0) {
        status = {};
        return Descriptor();
    }
    // `status` stays filled here: that is how the caller tells a link or folder from a failure,
    // where it is emptied.
    if (!S_ISREG(status.st_mode))
        return Descriptor();
    const std::string opened = "/proc/self/fd/" + std::to_string(path.get());
    Descriptor file(::open(opened.c_str(), flags | O_NOCTTY | O_CLOEXEC));
    // ENOENT leads on to opening by name only when /proc itself is not there; any other failure is
    // final.
    if (!file && (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0)) {
        status = {}; // a regular file that could not be opened: errno says why
        return file;
    }
    if (file)
        return file;
    file.reset(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat found;
    // Between the look and this second opening the name may have passed to another file, so device
    // and inode must match what was looked at.
    if (!file || ::fstat(file.get(), &found) != 0 || found.st_dev != status.st_dev || found.st_ino != status.st_ino) {
        const bool replaced = bool(file);
        file.reset();
        status = {};
        if (replaced)
            errno = ENOENT; // it was replaced meanwhile
    }
    return file;
}

namespace {

constexpr char randomLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t randomLength = 12;

} // namespace

bool randomName(const std::string& prefix, std::string& name)
{
    // Randomness is asked of the system for many names at once: a batch names every file it puts
    // in place. Each thread draws from its own.
    thread_local unsigned char random[64 * randomLength];
    // Starts as if used up, so that a thread's first call draws the bytes. One draw serves 64
    // names, and a failed draw leaves this as it was, so the next call asks again.
    thread_local std::size_t used = sizeof random;
    if (used == sizeof random) {
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return false;
        used = 0;
    }
    name = prefix;
    for (std::size_t i = 0; i < randomLength; ++i)
        name += randomLetters[random[used + i] % (sizeof randomLetters - 1)];
    used += randomLength;
    return true;
}

namespace {

// Whether `name` in `folder` leads to the open `file`, not through a link.
bool isNamed(int folder, const std::string& name, int file)
{
    struct stat named, opened;
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

bool unnamedFilesCanBeNamed()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

Descriptor createUnnamedOrNamed(int folder, std::string& name, const std::string& prefix, bool nameable)
{
    Descriptor file;
    if (nameable) {
        // The file is made without O_EXCL, which would forbid linking it to a name later. Errors
        // such as a full disk or a refused permission are returned at once, with no try at a named
        // file.
        file.reset(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        // Older kernels say EISDIR or EINVAL for "no such files here".
        if (file || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return file;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate;
        if (!randomName(prefix, candidate))
            return Descriptor();
        file.reset(::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST)
            return file;
        // Locked for as long as it is open, so that another run can tell it from one left by a run
        // that died (where the file system takes no lock, it cannot). Another run may have taken it
        // for such before it was locked: it is made anew.
        if (!file)
            continue;
        const bool locked = ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
        // With the lock held, the name must still lead here, or a cleaning run has already removed
        // it. EWOULDBLOCK means such a run holds the lock now and may be about to remove it. Any
        // other lock error means that no lock can be had, and the file is kept unlocked.
        if (locked ? isNamed(folder, candidate, file.get()) : errno != EWOULDBLOCK) {
            name = candidate;
            return file;
        }
    }
    errno = EEXIST;
    return Descriptor();
}

std::string removeDeadTemporaries(int folder, const std::string& prefix)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return {}; // a folder that may not be read (-wx) keeps what it has
    }
    std::string failed;
    int failure = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        // Only the prefix followed by exactly 12 of the letters randomName uses can match, which
        // keeps other files with the same prefix out.
        if (name.size() != prefix.size() + randomLength || !name.starts_with(prefix) ||
            name.find_first_not_of(randomLetters, prefix.size()) != std::string::npos)
            continue;
        struct stat status;
        const Descriptor file = openRegularFile(folder, name, O_RDONLY | O_NONBLOCK, status);
        // A lock not to be had, or none to be had at all, may be a live run's.
        if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || !isNamed(folder, name, file.get()))
            continue;
        // A name that is already gone counts as removed. The first failure is remembered and the
        // rest are still tried; errno is set after closedir, which could change it.
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT && failed.empty()) {
            failed = name;
            failure = errno;
        }
    }
    ::closedir(entries);
    errno = failure;
    return failed;
}

bool linkUnnamed(int file, int folder, const std::string& name)
{
    const std::string unnamed = "/proc/self/fd/" + std::to_string(file);
    // The /proc entry is itself a link, so it must be followed to reach the file. linkat refuses a
    // name that exists, with EEXIST, which nameUnnamed answers with another name.
    return seams::linkat(AT_FDCWD, unnamed.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool nameUnnamed(int file, int folder, const std::string& prefix, std::string& name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate;
        if (!randomName(prefix, candidate))
            return false;
        if (linkUnnamed(file, folder, candidate)) {
            name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

std::size_t openDescriptorCount()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 3;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    // The listing includes the descriptor that reads it: with 0, 1 and 2 open, four entries are
    // seen and 3 is the answer.
    return count > 0 ? count - 1 : 0; // less the folder's own
}

} // namespace tarnivo
