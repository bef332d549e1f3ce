#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <windows.h>

// Small pieces of Windows file handling that the file layer shares.
namespace tarnivo {

// A handle, closed when its owner ends.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes the handle held, keeping the last error as it was, and holds `handle` instead.
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept;

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The system's reason for an error, as it words it in the user's language.
std::string reasonOf(DWORD error);
std::string lastReason();

bool isMissing(DWORD error);

// Reads up to `count` bytes from `offset`, putting how many in `done`: none at the end of the file.
// False, with the last error set, on failure.
bool readSome(HANDLE file, char* into, std::size_t count, std::uint64_t offset, std::size_t& done);
// Writes all of `bytes` from `offset` on. False, with the last error set, on failure.
bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset);
// Copies the first `size` bytes of one file over the start of another; `afterFirstPart` is called
// once the first part is written. False, with the last error set, on failure.
bool copyBytes(HANDLE from, HANDLE to, std::uint64_t size, const std::function<void()>& afterFirstPart = {});
bool setSize(HANDLE file, std::uint64_t size);

// A new file in `folder` under a name nobody can guess, beginning with `prefix`, created only if
// no file has that name, whose name is put in `name`. An invalid handle, with the last error set,
// when it cannot be made.
Handle createTemporary(const std::filesystem::path& folder, std::filesystem::path& name, const std::wstring& prefix,
                       DWORD flags);

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& information);

} // namespace tarnivo
