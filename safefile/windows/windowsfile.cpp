/*
 * Creates temporary files, fills them by offset and renames them into place through Win32 handles,
 * with helpers for long paths, error texts and files held by other programs. createTemporary marks
 * its file for deletion on closing, so keepWhenClosed has to succeed before the handle closes or
 * the finished file goes too. File operations report failure by their result and leave the cause
 * in the thread's last error, which lastReason reads, so it must be fetched before another system
 * call replaces it. Reads and writes carry their own offsets and do not rely on the handle's file
 * pointer.
 */
#include "windowsfile.h"

#include "pathtext.h"

#include <algorithm>
#include <cstring>
#include <random>

#include <restartmanager.h>

namespace tarnivo {

// The source is left with INVALID_HANDLE_VALUE, so only one of the two objects ever closes the
// handle.
Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other)
        reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
}

// Closing may change the last error, so it is saved and put back: a caller can still learn why an
// earlier call failed. The new handle must not be the one already held, which is closed first.
void Handle::reset(HANDLE handle) noexcept
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle_);
        ::SetLastError(error);
    }
    handle_ = handle;
}

// The prefix lifts the MAX_PATH limit. C:\a\..\b.txt becomes \\?\C:\b.txt, and \\server\share\f
// becomes \\?\UNC\server\share\f. A path that cannot be resolved comes back as given, leaving the
// failure to the call that uses it.
std::wstring extendedPath(const std::filesystem::path& path)
{
    const std::wstring& given = path.native();
    if (given.starts_with(LR"(\\?\)") || given.starts_with(LR"(\\.\)") || given.starts_with(LR"(\??\)"))
        return given;
    // Relative names, "." and "..", and "/" are resolved as the system would, before the prefix
    // stops it from doing so.
    std::wstring full(given.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return given;
        // When the buffer is big enough the result excludes the null character; otherwise it is
        // the size needed, including it. If 400 is returned for a buffer of 300, the buffer grows
        // to 400 and the next round returns 399, which fits.
        const bool fits = length < full.size();
        full.resize(length);
        if (fits)
            break;
    }
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

// Lengths are counted in UTF-16 units on the extended path, so the prefix counts towards the
// whole. A name of 255 units passes; the 256th makes it too long.
bool isTooLong(const std::filesystem::path& path)
{
    constexpr std::size_t longestPath = 32767, longestName = 255;
    const std::wstring full = extendedPath(path);
    if (full.size() > longestPath)
        return true;
    std::size_t name = 0;
    for (const wchar_t c : full) {
        name = c == L'\\' || c == L'/' ? 0 : name + 1;
        if (name > longestName)
            return true;
    }
    return false;
}

// In \\?\C:\a.\b the name "a." ends at index 9, where a backslash follows the dot at index 8, so
// the result is true. Starting at 5 skips the four characters of the prefix and leaves at least
// one character to look at.
bool hasTrimmedName(const std::filesystem::path& path)
{
    const std::wstring full = extendedPath(path);
    // After \\?\ (or \\.\), where "." and ".." are names like any other, the end of each name.
    for (std::size_t end = 5; end <= full.size(); ++end) {
        if ((end == full.size() || full[end] == L'\\') && (full[end - 1] == L'.' || full[end - 1] == L' '))
            return true;
    }
    return false;
}

// Tries the deepest folder first and goes up only when its parent is missing. For C:\a\b\c with
// only C:\a present, c fails, the recursion makes b, and the last line makes c. A folder that
// another program makes in the meantime counts as success.
bool makeFolders(const std::filesystem::path& folder)
{
    if (::CreateDirectoryW(extendedPath(folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    const std::filesystem::path parent = folder.parent_path();
    // A root is its own parent and a single relative name has an empty one; both end the
    // recursion.
    if (::GetLastError() != ERROR_PATH_NOT_FOUND || parent == folder || parent.empty() || !makeFolders(parent))
        return false;
    return ::CreateDirectoryW(extendedPath(folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string reasonOf(DWORD error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`,
    // hence the cast, and LocalFree must release it. An unknown code leaves `text` null and the
    // length 0, giving an empty reason.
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

bool isHeld(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

namespace {

// Splits the offset into its halves: 4294967301 gives OffsetHigh 1 and Offset 5.
OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

} // namespace

// Makes a single read, so `done` may be less than `count`. The end of the file is a success with
// `done` 0, which callers must check to avoid looping. The cap of 1 GiB keeps the count within a
// DWORD.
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
        // A write that succeeds without taking any bytes would repeat forever and has set no
        // error, so one is supplied.
        if (done == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(done);
        offset += done;
    }
    return true;
}

// Passes on the first `size` bytes in parts of up to 1 MiB: 2.5 MiB arrive at offsets 0, 1048576
// and 2097152. The buffer is reused, so a part is valid only during its call to `use`. A size of 0
// succeeds without calling it.
bool readParts(HANDLE file, std::uint64_t size, const std::function<bool(std::string_view part, std::uint64_t offset)>& use)
{
    constexpr std::size_t partSize = 1 << 20;
    std::string part(static_cast<std::size_t>(std::min<std::uint64_t>(size, partSize)), '\0');
    for (std::uint64_t offset = 0; offset < size;) {
        std::size_t done = 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, part.size()));
        if (!readSome(file, part.data(), wanted, offset, done))
            return false;
        if (done == 0) {
            ::SetLastError(ERROR_HANDLE_EOF); // the file is shorter than it was
            return false;
        }
        if (!use(std::string_view(part.data(), done), offset))
            return false;
        offset += done;
    }
    return true;
}

// Each part goes to the offset it came from. `carryOn` may be empty; otherwise it gets the total
// copied so far, and its refusal shows as ERROR_OPERATION_ABORTED, distinct from a failed read or
// write. `to` is not shortened, so a longer one keeps its tail.
bool copyBytes(HANDLE from, HANDLE to, std::uint64_t size, const std::function<bool(std::uint64_t copied)>& carryOn)
{
    return readParts(from, size, [&](std::string_view part, std::uint64_t offset) {
        if (!writeAt(to, part, offset))
            return false;
        if (carryOn && !carryOn(offset + part.size())) {
            ::SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        return true;
    });
}

// Shortens or extends the file, and leaves the file pointer at the new end.
bool setSize(HANDLE file, std::uint64_t size)
{
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

Handle createTemporary(const std::filesystem::path& folder, const std::wstring& prefix, std::filesystem::path& name)
{
    std::random_device random;
    // Only a name already taken is worth another try; any other error returns at once with an
    // empty handle. `name` holds the last name tried even then.
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t suffix[32];
        ::swprintf(suffix, 32, L"%08x%08x.tmp", random(), random());
        name = folder / (prefix + suffix);
        // CREATE_NEW never opens an existing file, and share mode 0 keeps others out while the
        // handle is open. DELETE access is what renaming and marking for deletion through the
        // handle require.
        Handle file(::CreateFileW(extendedPath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            // Where the file system cannot delete it so, it is deleted by its name when discarded.
            deleteWhenClosed(file.get());
            return file;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return Handle();
}

namespace {

bool setDeletion(HANDLE file, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{deleted};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

RenameFailures& renameFailures()
{
    static RenameFailures failures;
    return failures;
}

// What a rename of a file to `target` tells the system, replacing nothing as it stands.
std::vector<char> renameInformation(const std::filesystem::path& target)
{
    // The name is taken whole, ending with a null character, as the system reads it.
    const std::wstring name = extendedPath(target);
    // The structure already has room for one character, and the vector starts zeroed, so the name
    // ends with a null character and the replace flag is off. FileNameLength is in bytes without
    // that null: 8 characters give 16.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    information->RootDirectory = nullptr;
    information->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(information->FileName, name.c_str(), information->FileNameLength);
    return buffer;
}

bool rename(HANDLE file, const std::filesystem::path& target)
{
    std::vector<char> buffer = renameInformation(target);
    auto* information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // POSIX semantics replace a file that another program has open while letting others delete it
    // (a virus scanner, the indexer); Windows before 10, some file systems and Wine know only the
    // plain rename, which refuses to.
    information->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    constexpr auto FileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22); // beyond these headers' reach
    if (::SetFileInformationByHandle(file, FileRenameInfoEx, information, static_cast<DWORD>(buffer.size())))
        return true;
    const DWORD error = ::GetLastError();
    // These errors mean that the newer request is not known here. Any other is a real refusal,
    // which the plain rename must not hide.
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
        return false;
    // Flags and ReplaceIfExists share the same storage, so the flags are cleared first; the other
    // order would switch replacing off again.
    information->Flags = 0;
    information->ReplaceIfExists = TRUE;
    return ::SetFileInformationByHandle(file, FileRenameInfo, information, static_cast<DWORD>(buffer.size()));
}

} // namespace

// True means the file will outlive the handle: either the mark was cleared, or the system confirms
// that no deletion is pending.
bool keepWhenClosed(HANDLE file)
{
    // Where the file system could not delete it so, there is nothing to undo.
    FILE_STANDARD_INFO standard{};
    return setDeletion(file, false) ||
           (::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && !standard.DeletePending);
}

bool deleteWhenClosed(HANDLE file)
{
    return setDeletion(file, true);
}

// A failure from setRenameFailures either prevents the rename or, with afterRenaming, lets it
// happen and still reports false. So false does not prove that the target is untouched;
// currentNameOf tells which name the file has.
bool renameOver(HANDLE file, const std::filesystem::path& target)
{
    const std::optional<RenameFailure> failure = renameFailures() ? renameFailures()() : std::nullopt;
    if (failure && !failure->afterRenaming) {
        ::SetLastError(failure->error);
        return false;
    }
    const bool renamed = rename(file, target);
    // Set after the rename, whose own calls could overwrite it. If the rename itself failed, its
    // real error stays.
    if (failure && renamed)
        ::SetLastError(failure->error);
    return renamed && !failure;
}

// Sends the zeroed replace flag unchanged, so an existing target makes it fail instead of being
// replaced.
bool renameNew(HANDLE file, const std::filesystem::path& target)
{
    std::vector<char> buffer = renameInformation(target);
    return ::SetFileInformationByHandle(file, FileRenameInfo, buffer.data(), static_cast<DWORD>(buffer.size()));
}

// CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
bool flushFolder(const std::filesystem::path& folder)
{
    // A folder flushes only through a handle that may write it.
    const Handle handle(::CreateFileW(extendedPath(folder).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle && ::FlushFileBuffers(handle.get());
}

// Asks the handle, so the answer follows renames. FileNameLength is in bytes and the name need not
// end with a null character, hence the division and explicit length.
std::optional<std::filesystem::path> currentNameOf(HANDLE file)
{
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* information = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!::GetFileInformationByHandleEx(file, FileNameInfo, information, static_cast<DWORD>(buffer.size())))
        return std::nullopt;
    return std::filesystem::path(std::wstring(information->FileName, information->FileNameLength / sizeof(wchar_t)))
        .filename();
}

void setRenameFailures(RenameFailures failures)
{
    renameFailures() = std::move(failures);
}

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

// Sleeps before another try, doubling the pause up to 250 ms: 100, 200, 250. The sleep is cut to
// the time left, so a last try falls about at the end, after which this returns false without
// sleeping.
bool HoldWait::again()
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now >= end_)
        return false;
    ::Sleep(static_cast<DWORD>(std::min(pause_, duration_cast<milliseconds>(end_ - now)).count()));
    pause_ = std::min(pause_ * 2, milliseconds(250));
    return true;
}

namespace {

// The Restart Manager's functions, from the system's own folder only: a library of that name
// beside the program is never loaded in its place.
template <typename Function>
Function* restartManager(const char* name)
{
    // Loaded once for each function type and never freed, so the returned pointers stay valid.
    // Without the library the result is null.
    static const HMODULE library = ::LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library ? reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(library, name))) : nullptr;
}

} // namespace

// Any failure gives an empty list, so an empty result does not prove that the file is free. A
// program may be named more than once, as each process has its own entry.
std::vector<std::string> programsUsing(const std::filesystem::path& file)
{
    const auto start = restartManager<decltype(RmStartSession)>("RmStartSession");
    const auto add = restartManager<decltype(RmRegisterResources)>("RmRegisterResources");
    const auto list = restartManager<decltype(RmGetList)>("RmGetList");
    const auto end = restartManager<decltype(RmEndSession)>("RmEndSession");
    DWORD session = 0;
    wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
    // All four functions are required before the session starts, so that one once started can be
    // ended.
    if (!start || !add || !list || !end || start(&session, 0, key) != ERROR_SUCCESS)
        return {};
    std::vector<RM_PROCESS_INFO> processes;
    LPCWSTR files[] = {file.c_str()};
    if (add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        DWORD result = ERROR_MORE_DATA;
        // The first round has no room and learns the number needed; the next fetches the entries.
        // Programs may start in between, so it tries up to four times.
        for (int attempt = 0; attempt < 4 && result == ERROR_MORE_DATA; ++attempt) {
            processes.resize(needed);
            count = needed;
            result = list(session, &needed, &count, processes.data(), &reasons);
        }
        // On success `count` is the number filled in, which may be below the room given; the
        // unused entries are dropped.
        processes.resize(result == ERROR_SUCCESS ? count : 0);
    }
    end(session);
    std::vector<std::string> names;
    for (const RM_PROCESS_INFO& process : processes)
        names.push_back(pathText(std::filesystem::path(process.strAppName)));
    return names;
}

} // namespace tarnivo
