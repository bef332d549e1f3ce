#include "platformfile.h"

#include "fileerror.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <climits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tarnivo {

namespace {

constexpr std::size_t copyBlockSize = 1 << 20;
constexpr std::uint64_t writebackStep = 8 << 20;

// Opens without waiting (a named pipe would block until a writer came) and without making a
// terminal ours; callers accept only regular files afterwards.
int openExisting(const std::filesystem::path& path, int access)
{
    return ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

bool isRegularFile(int file, struct stat& status)
{
    return ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
}

// Writes the pieces from `offset` on, resuming after short writes.
bool writeAll(int file, std::span<const std::string_view> pieces, std::uint64_t offset)
{
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (std::string_view piece : pieces)
        vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    std::size_t first = 0;
    while (first < vectors.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
        ssize_t done = ::pwritev(file, vectors.data() + first, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        offset += static_cast<std::uint64_t>(done);
        for (; first < vectors.size() && static_cast<std::size_t>(done) >= vectors[first].iov_len; ++first)
            done -= static_cast<ssize_t>(vectors[first].iov_len);
        if (first < vectors.size()) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + done;
            vectors[first].iov_len -= static_cast<std::size_t>(done);
        }
    }
    return true;
}

ssize_t readSome(int file, char* into, std::size_t count, std::uint64_t offset)
{
    ssize_t done;
    do
        done = ::pread(file, into, count, static_cast<off_t>(offset));
    while (done < 0 && errno == EINTR);
    return done;
}

bool syncFolder(const std::filesystem::path& folder)
{
    const int file = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool synced = ::fsync(file) == 0;
    ::close(file);
    return synced;
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path) : path_(path), file_(openExisting(path, O_RDONLY))
{
    struct stat status;
    if (file_ >= 0 && isRegularFile(file_, status))
        return;
    if (file_ >= 0)
        ::close(file_);
    throw cannotOpen(path);
}

InputFile::~InputFile()
{
    ::close(file_);
}

std::size_t InputFile::readAt(std::uint64_t offset, char* buffer, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t done = readSome(file_, buffer + filled, count - filled, offset + filled);
        if (done < 0)
            throw cannotRead(path_);
        if (done == 0)
            break;
        filled += static_cast<std::size_t>(done);
    }
    return filled;
}

FileReplacement::FileReplacement(const std::filesystem::path& path) : path_(path), file_(-1)
{
    // Only a link as the last part of the path matters: renaming onto it would replace the link.
    std::error_code error;
    target_ = std::filesystem::is_symlink(path, error) ? std::filesystem::canonical(path, error) : path;
    struct stat status;
    if (error || ::stat(target_.c_str(), &status) != 0)
        throw cannotCreate(path);

    std::string name = (target_.parent_path() / ".tarnivo-XXXXXX").native();
    file_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (file_ >= 0) {
        temporary_ = name;
        // Owner before mode, since a change of owner clears the set-user-ID bits. Only a privileged
        // user may hand a file to another; for anyone else the new file stays theirs, as any would.
        [[maybe_unused]] const int owned = ::fchown(file_, status.st_uid, status.st_gid);
        if (::fchmod(file_, status.st_mode & 07777) != 0) {
            discard();
            throw cannotCreate(path);
        }
        return;
    }
    if (errno != EACCES && errno != EPERM)
        throw cannotCreate(path);

    // The folder takes no new file; the file itself may still be written.
    std::string detachedName = (std::filesystem::temp_directory_path(error) / "tarnivo-XXXXXX").native();
    file_ = error ? -1 : ::mkostemp(detachedName.data(), O_CLOEXEC);
    if (file_ < 0)
        throw cannotCreate(path);
    ::unlink(detachedName.c_str());
    detached_ = true;
}

void FileReplacement::ensureWritable() const
{
    // Opening the file itself for writing is the one check the system answers exactly (permission
    // bits, access rules, immutable files, read-only mounts), and it changes nothing.
    const int original = openExisting(target_, O_WRONLY);
    if (original < 0)
        throw cannotCreate(path_);
    ::close(original);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::write(std::span<const std::string_view> pieces)
{
    std::uint64_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    if (!writeAll(file_, pieces, written_))
        throw cannotWrite(path_);
    written_ += size;
#ifdef __linux__
    // Start the disk on what has been written every few megabytes, rather than leave it all for the
    // final sync; asking for every small piece would cost more than it saves.
    if (!detached_ && written_ - started_ >= writebackStep) {
        ::sync_file_range(file_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
#endif
}

// A rename lasts only once its folder is on disk too.
void FileReplacement::makePlacesDurable(const std::vector<std::unique_ptr<FileReplacement>>& replacements,
                                        std::size_t placed)
{
    std::vector<std::filesystem::path> folders;
    for (std::size_t i = 0; i < placed; ++i) {
        const std::filesystem::path folder = replacements[i]->target_.parent_path();
        if (replacements[i]->detached_ || std::find(folders.begin(), folders.end(), folder) != folders.end())
            continue;
        if (!syncFolder(folder))
            throw cannotWrite(replacements[i]->path_);
        folders.push_back(folder);
    }
}

std::size_t FileReplacement::pendingLimit()
{
    // Half the files this process may open leaves the rest to whatever else it does.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 512;
    return std::clamp<std::size_t>(limit.rlim_cur / 2, 1, 512);
}

void FileReplacement::startSync() noexcept
{
#ifdef __linux__
    if (!detached_)
        ::sync_file_range(file_, static_cast<off_t>(started_), 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool FileReplacement::syncContent() noexcept
{
    return detached_ || ::fsync(file_) == 0;
}

bool FileReplacement::putInPlace() noexcept
{
    if (!detached_) {
        const bool closed = ::close(file_) == 0;
        file_ = -1;
        committed_ = closed && ::rename(temporary_.c_str(), target_.c_str()) == 0;
        return committed_;
    }

    committed_ = copyOverOriginal();
    return committed_;
}

// Rewrites the original in place, with its whole new size reserved first so that a full disk
// stops the copy before any byte has changed.
bool FileReplacement::copyOverOriginal() noexcept
{
    const int original = openExisting(target_, O_WRONLY);
    if (original < 0)
        return false;
    struct stat status;
    if (::fstat(original, &status) != 0 || ::posix_fallocate(original, 0, static_cast<off_t>(written_)) != 0) {
        [[maybe_unused]] const int restored = ::ftruncate(original, status.st_size);
        ::close(original);
        return false;
    }
    std::string block(copyBlockSize, '\0');
    bool copied = true;
    for (std::uint64_t offset = 0; copied && offset < written_;) {
        const ssize_t done = readSome(file_, block.data(), block.size(), offset);
        const std::string_view piece(block.data(), done > 0 ? static_cast<std::size_t>(done) : 0);
        copied = done > 0 && writeAll(original, std::span(&piece, 1), offset);
        offset += piece.size();
    }
    copied = copied && ::ftruncate(original, static_cast<off_t>(written_)) == 0 && ::fsync(original) == 0;
    ::close(original);
    return copied;
}

void FileReplacement::discard() noexcept
{
    if (file_ >= 0)
        ::close(file_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
    file_ = -1;
}

} // namespace tarnivo
