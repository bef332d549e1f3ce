#include "platformfile.h"

#include "fileerror.h"

#include <windows.h>

#include <algorithm>
#include <random>

namespace tarnivo {

namespace {

constexpr std::size_t copyBlockSize = 1 << 20;

OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        OVERLAPPED position = at(offset);
        DWORD done = 0;
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), count, &done, &position) || done == 0)
            return false;
        bytes.remove_prefix(done);
        offset += done;
    }
    return true;
}

bool readSome(HANDLE file, char* into, std::size_t count, std::uint64_t offset, std::size_t& done)
{
    OVERLAPPED position = at(offset);
    DWORD read = 0;
    const BOOL succeeded = ::ReadFile(file, into, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &read,
                                      &position);
    done = read;
    return succeeded || ::GetLastError() == ERROR_HANDLE_EOF;
}

bool isRegularFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A new file in `folder` under a name nobody can guess, created only if no file has that name.
HANDLE createTemporary(const std::filesystem::path& folder, std::filesystem::path& name, DWORD flags)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t suffix[32];
        ::swprintf(suffix, 32, L".tarnivo-%08x%08x.tmp", random(), random());
        name = folder / suffix;
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path)
    : path_(path),
      // Others may read the file while it is open, but not write it.
      file_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
{
    if (file_ != INVALID_HANDLE_VALUE && isRegularFile(file_))
        return;
    if (file_ != INVALID_HANDLE_VALUE)
        ::CloseHandle(file_);
    throw cannotOpen(path);
}

InputFile::~InputFile()
{
    ::CloseHandle(file_);
}

std::size_t InputFile::readAt(std::uint64_t offset, char* buffer, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        std::size_t done = 0;
        if (!readSome(file_, buffer + filled, count - filled, offset + filled, done))
            throw cannotRead(path_);
        if (done == 0)
            break;
        filled += done;
    }
    return filled;
}

FileReplacement::FileReplacement(const std::filesystem::path& path) : path_(path), file_(INVALID_HANDLE_VALUE)
{
    std::error_code error;
    target_ = std::filesystem::canonical(path, error);
    if (error)
        throw cannotCreate(path);

    file_ = createTemporary(target_.parent_path(), temporary_, 0);
    if (file_ != INVALID_HANDLE_VALUE)
        return;
    temporary_.clear();
    if (::GetLastError() != ERROR_ACCESS_DENIED)
        throw cannotCreate(path);

    // The folder takes no new file; the file itself may still be written.
    std::filesystem::path detachedName;
    const std::filesystem::path temporaryFolder = std::filesystem::temp_directory_path(error);
    file_ = error ? INVALID_HANDLE_VALUE : createTemporary(temporaryFolder, detachedName, FILE_FLAG_DELETE_ON_CLOSE);
    if (file_ == INVALID_HANDLE_VALUE)
        throw cannotCreate(path);
    detached_ = true;
}

void FileReplacement::ensureWritable() const
{
    // Opening the file itself for writing is the check the system answers exactly: a read-only
    // file, one that another program holds, one the user may not write. It changes nothing.
    // The attribute is asked as well: a privileged user gets past it in some Windows layers.
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    const HANDLE original = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)
        ? INVALID_HANDLE_VALUE
        : ::CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (original == INVALID_HANDLE_VALUE)
        throw cannotCreate(path_);
    ::CloseHandle(original);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::write(std::span<const std::string_view> pieces)
{
    // Windows has no gathering write for ordinary files: collect the pieces into one block.
    std::string block;
    for (std::string_view piece : pieces)
        block += piece;
    if (!writeAt(file_, block, written_))
        throw cannotWrite(path_);
    written_ += block.size();
}

// A replacement is on disk once ReplaceFile returns.
void FileReplacement::makePlacesDurable(const std::vector<std::unique_ptr<FileReplacement>>&, std::size_t)
{
}

std::size_t FileReplacement::pendingLimit()
{
    return 512;
}

// Windows has no way to start writing a file out without waiting for it.
void FileReplacement::startSync() noexcept
{
}

bool FileReplacement::syncContent() noexcept
{
    return detached_ || ::FlushFileBuffers(file_);
}

bool FileReplacement::putInPlace() noexcept
{
    if (!detached_) {
        const bool closed = ::CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        // The original's security and creation time pass to the new content; its attributes are
        // set again since not every Windows layer passes them on.
        const DWORD attributes = ::GetFileAttributesW(target_.c_str());
        committed_ = closed && ::ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        if (committed_ && attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(target_.c_str(), attributes);
        return committed_;
    }

    committed_ = copyOverOriginal();
    return committed_;
}

// Rewrites the original in place, with its whole new size reserved first so that a full disk
// stops the copy before any byte has changed.
bool FileReplacement::copyOverOriginal() noexcept
{
    const HANDLE original = ::CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (original == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER originalSize{}, newSize{};
    newSize.QuadPart = static_cast<LONGLONG>(written_);
    bool copied = ::GetFileSizeEx(original, &originalSize) && ::SetFilePointerEx(original, newSize, nullptr, FILE_BEGIN) &&
                  ::SetEndOfFile(original);
    if (!copied) {
        ::SetFilePointerEx(original, originalSize, nullptr, FILE_BEGIN);
        ::SetEndOfFile(original);
    }
    std::string block(copyBlockSize, '\0');
    for (std::uint64_t offset = 0; copied && offset < written_;) {
        std::size_t done = 0;
        copied = readSome(file_, block.data(), block.size(), offset, done) && done > 0 &&
                 writeAt(original, std::string_view(block.data(), done), offset);
        offset += done;
    }
    copied = copied && ::FlushFileBuffers(original);
    ::CloseHandle(original);
    return copied;
}

void FileReplacement::discard() noexcept
{
    if (file_ != INVALID_HANDLE_VALUE)
        ::CloseHandle(file_);
    if (!committed_ && !temporary_.empty())
        ::DeleteFileW(temporary_.c_str());
    file_ = INVALID_HANDLE_VALUE;
}

} // namespace tarnivo
