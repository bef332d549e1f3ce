#include "filechanges.h"

#include "changetimes.h"
#include "fileerror.h"
#include "filesystemkinds.h"
#include "keptcopyindex.h"

#include <cstdio>

namespace tarnivo {

// A volume's serial number and a file's index on it, which a file made after it was removed may
// take (FAT numbers files by their place in the folder, Wine by inode numbers), and the path of
// the file at `finalPath`.
std::string lastingIdentityOf(const BY_HANDLE_FILE_INFORMATION& information, const std::filesystem::path& finalPath)
{
    char text[48];
    std::snprintf(text, sizeof text, "v%lx-f%llx", static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
    return text + placeIdentity(comparableName(finalPath));
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return {information.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Whether a file is still as it was read: the same file, neither written nor resized since.
bool isUnchanged(HANDLE file, const BY_HANDLE_FILE_INFORMATION& read)
{
    BY_HANDLE_FILE_INFORMATION now{};
    return ::GetFileInformationByHandle(file, &now) && identityOf(now) == identityOf(read) &&
           sizeOf(now) == sizeOf(read) && now.ftLastWriteTime.dwLowDateTime == read.ftLastWriteTime.dwLowDateTime &&
           now.ftLastWriteTime.dwHighDateTime == read.ftLastWriteTime.dwHighDateTime;
}

namespace {

StampTime stampOf(const FILETIME& time)
{
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                         time.dwLowDateTime); // of 100 ns each
    return {ticks / 10'000'000, ticks % 10'000'000 * 100};
}

} // namespace

// Whether another program's change to a file after it was read could leave its size and last write
// time, which isUnchanged compares, as they were.
bool timesMayHideChanges(HANDLE file, const BY_HANDLE_FILE_INFORMATION& read)
{
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return tarnivo::timesMayHideChanges(keepsFineTimes(file), {stampOf(read.ftLastWriteTime)}, stampOf(now));
}

// Whether the first `size` bytes of a file, all of it as it was read, are what was read, as
// `digest` has them. Throws "Cannot write file" for `path` when they cannot be read.
bool holdsWhatWasRead(HANDLE file, std::uint64_t size, const ContentDigest& digest, const std::filesystem::path& path)
{
    ContentDigest found;
    if (!readParts(file, size, [&](std::string_view part, std::uint64_t) {
            found.add(part);
            return true;
        }))
        throw cannotWrite(path, lastReason());
    return found.value() == digest.value();
}

// Opens the file a name leads to now, without following a link that took its place, when it is
// still the file that was read, as it was read: its content compared with `digest` as well, where
// one is given. `share` says what others may do meanwhile. A hold by another program is waited out
// as long as `wait` allows. Throws "was changed by another program" for `path` when it is not the
// file as it was read, "is in use by another program" when another program holds it for longer,
// and "Cannot create file" when the system will not open it. A link is followed only where
// `throughLink` says that the file was reached through one.
Handle openUnchanged(const std::filesystem::path& file, const BY_HANDLE_FILE_INFORMATION& read,
                     const ContentDigest* digest, DWORD access, DWORD share, const std::filesystem::path& path,
                     HoldWait& wait, bool throughLink)
{
    if (digest)
        access |= GENERIC_READ;
    Handle handle;
    do
        handle.reset(::CreateFileW(extendedPath(file).c_str(), access, share, nullptr, OPEN_EXISTING,
                                   (throughLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT) | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr));
    while (!handle && isHeld(::GetLastError()) && wait.again());
    if (!handle) {
        const DWORD error = ::GetLastError();
        if (isMissing(error))
            throw changedByAnotherProgram(path);
        if (isHeld(error))
            throw inUseByAnotherProgram(path, programsUsing(file));
        throw cannotCreate(path, reasonOf(error));
    }
    if (!isUnchanged(handle.get(), read) || (digest && !holdsWhatWasRead(handle.get(), sizeOf(read), *digest, path)))
        throw changedByAnotherProgram(path);
    return handle;
}

} // namespace tarnivo
