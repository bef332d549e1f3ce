#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The path as the system takes it at any length: whole, with \\?\ before it (\\?\UNC\ for a
// share), so that no limit of 260 characters applies and nothing in it is parsed again. Every name
// handed to the system goes through here; the user's own name serves for messages.
std::wstring extendedPath(const std::filesystem::path& path);
// Whether a path is longer than any the system can take: longer than 32,767 characters whole, or
// a name in it longer than 255.
bool isTooLong(const std::filesystem::path& path);
// The reason given for such a path.
inline constexpr char TooLongReason[] = "The path is too long for Windows";
// Whether a name in a path ends with a dot or a space: one that only an extended-length path
// reaches, and that the system's other ways with names take for another, trimmed name.
bool hasTrimmedName(const std::filesystem::path& path);
inline constexpr char TrimmedNameReason[] = "A name in the path ends with a dot or a space, which Windows does not allow";

// Makes a folder and the folders it lies in, as needed. False, with the last error set, when it
// cannot.
bool makeFolders(const std::filesystem::path& folder);

// The system's reason for an error, as it words it in the user's language.
std::string reasonOf(DWORD error);
std::string lastReason();

bool isMissing(DWORD error);
// Whether an error says that another program has the file open in a way that keeps us out.
bool isHeld(DWORD error);

// Reads up to `count` bytes from `offset`, putting how many in `done`: none at the end of the file.
// False, with the last error set, on failure.
bool readSome(HANDLE file, char* into, std::size_t count, std::uint64_t offset, std::size_t& done);
// Writes all of `bytes` from `offset` on. False, with the last error set, on failure.
bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset);
// Hands the first `size` bytes of a file to `use` a part at a time, with each part's offset, for as
// long as `use` answers true. False, with the last error set, when they cannot all be read or `use`
// answered false (having set it).
bool readParts(HANDLE file, std::uint64_t size, const std::function<bool(std::string_view part, std::uint64_t offset)>& use);
// Copies the first `size` bytes of one file over the start of another. After each part,
// `carryOn` is told how many bytes are copied; when it answers false, the copy stops there and
// fails with ERROR_OPERATION_ABORTED. False, with the last error set, on failure.
bool copyBytes(HANDLE from, HANDLE to, std::uint64_t size,
               const std::function<bool(std::uint64_t copied)>& carryOn = {});
bool setSize(HANDLE file, std::uint64_t size);

// A new file in `folder` under a name nobody can guess, beginning with `prefix`, whose name is put
// in `name`. The system deletes it when its last handle closes, however the process ends, unless
// keepWhenClosed is called first. An invalid handle, with the last error set, when it cannot be
// made.
Handle createTemporary(const std::filesystem::path& folder, const std::wstring& prefix, std::filesystem::path& name);
// Whether the system deletes a file once its last handle closes. False, with the last error set,
// when it cannot be told so.
bool keepWhenClosed(HANDLE file);
bool deleteWhenClosed(HANDLE file);

// Gives `file`, opened with DELETE access, the name `target` in its folder, in place of the file
// there, in one step: the name leads to one file or the other at every moment. False, with the
// last error set, when it cannot; nothing has changed then, unless the system's answer was lost on
// its way back (a network file system), which currentNameOf tells.
bool renameOver(HANDLE file, const std::filesystem::path& target);
// Gives `file`, opened with DELETE access, the name `target` in its folder, never in place of
// another file. False, with the last error set (ERROR_ALREADY_EXISTS where one has that name), when
// it cannot.
bool renameNew(HANDLE file, const std::filesystem::path& target);
// Makes the names in a folder last, as FlushFileBuffers makes a file's content last. False, with
// the last error set, when it cannot.
bool flushFolder(const std::filesystem::path& folder);
// The name in its folder that an open file has now.
std::optional<std::filesystem::path> currentNameOf(HANDLE file);

// For tests: asked at each renameOver for an error to fail with, as the system can fail it:
// before renaming, or after, as when a network file system's answer is lost on its way back.
struct RenameFailure {
    DWORD error;
    bool afterRenaming;
};
using RenameFailures = std::function<std::optional<RenameFailure>()>;
void setRenameFailures(RenameFailures failures);

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& information);

// Waits out another program's brief hold on a file (a virus scanner, the search indexer, a sync
// client opening it just after it changed): each call waits a little longer than the one before,
// and says false, without waiting, once about two seconds have passed since the wait was made.
class HoldWait {
public:
    bool again();

private:
    std::chrono::steady_clock::time_point end_ = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::chrono::milliseconds pause_{10};
};

// The programs that have a file open, as the system names them; none where it cannot tell.
std::vector<std::string> programsUsing(const std::filesystem::path& file);

} // namespace tarnivo
