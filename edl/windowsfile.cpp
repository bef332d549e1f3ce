#include "windowsfile.h"

#include "pathtext.h"

#include <algorithm>
#include <random>

namespace tarnivo {

Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other)
        reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
}

void Handle::reset(HANDLE handle) noexcept
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle_);
        ::SetLastError(error);
    }
    handle_ = handle;
}

std::string reasonOf(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? text : L"", length);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    return pathText(std::filesystem::path(reason));
}

std::string lastReason()
{
    return reasonOf(::GetLastError());
}

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {

OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

} // namespace

bool readSome(HANDLE file, char* into, std::size_t count, std::uint64_t offset, std::size_t& done)
{
    OVERLAPPED position = at(offset);
    DWORD read = 0;
    const BOOL succeeded =
        ::ReadFile(file, into, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &read, &position);
    done = read;
    return succeeded || ::GetLastError() == ERROR_HANDLE_EOF;
}

bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        OVERLAPPED position = at(offset);
        DWORD done = 0;
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), count, &done, &position))
            return false;
        if (done == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(done);
        offset += done;
    }
    return true;
}

bool copyBytes(HANDLE from, HANDLE to, std::uint64_t size, const std::function<void()>& afterFirstPart)
{
    constexpr std::size_t partSize = 1 << 20;
    std::string part(static_cast<std::size_t>(std::min<std::uint64_t>(size, partSize)), '\0');
    for (std::uint64_t offset = 0; offset < size;) {
        std::size_t done = 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, part.size()));
        if (!readSome(from, part.data(), wanted, offset, done))
            return false;
        if (done == 0) {
            ::SetLastError(ERROR_HANDLE_EOF); // the file is shorter than it was
            return false;
        }
        if (!writeAt(to, std::string_view(part.data(), done), offset))
            return false;
        if (offset == 0 && afterFirstPart)
            afterFirstPart();
        offset += done;
    }
    return true;
}

bool setSize(HANDLE file, std::uint64_t size)
{
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

Handle createTemporary(const std::filesystem::path& folder, std::filesystem::path& name, const std::wstring& prefix,
                       DWORD flags)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t suffix[32];
        ::swprintf(suffix, 32, L"%08x%08x.tmp", random(), random());
        name = folder / (prefix + suffix);
        Handle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | flags, nullptr));
        if (file || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return Handle();
}

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

} // namespace tarnivo
