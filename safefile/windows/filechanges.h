#pragma once

#include "contentdigest.h"
#include "platformfile.h"
#include "windowsfile.h"

#include <filesystem>
#include <string>

// Whether a file changed since it was read, on Windows: which file it is, lastingly; its size, last
// write time and, where they cannot tell, its content; and opening it only as it was read.
namespace tarnivo {

// A volume's serial number and a file's index on it, with the path of the file at `finalPath`.
std::string lastingIdentityOf(const BY_HANDLE_FILE_INFORMATION& information, const std::filesystem::path& finalPath);
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information);
// Whether a file is still as it was read: the same file, neither written nor resized since.
bool isUnchanged(HANDLE file, const BY_HANDLE_FILE_INFORMATION& read);
// Whether another program's change to a file after it was read could leave its size and last write
// time as they were.
bool timesMayHideChanges(HANDLE file, const BY_HANDLE_FILE_INFORMATION& read);
// Whether the first `size` bytes of a file are what was read, as `digest` has them. Throws "Cannot
// write file" for `path` when they cannot be read.
bool holdsWhatWasRead(HANDLE file, std::uint64_t size, const ContentDigest& digest, const std::filesystem::path& path);
// Opens the file a name leads to now when it is still the file that was read, as it was read,
// waiting out another program's hold as long as `wait` allows (see filechanges.cpp).
Handle openUnchanged(const std::filesystem::path& file, const BY_HANDLE_FILE_INFORMATION& read,
                     const ContentDigest* digest, DWORD access, DWORD share, const std::filesystem::path& path,
                     HoldWait& wait, bool throughLink = false);

} // namespace tarnivo
