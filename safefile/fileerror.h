#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnivo {

// A file that cannot be read or written. The text is what the user is shown; the reason, when
// the system gave one, says why ("No such file or directory", "Is a folder").
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& text, std::string reason = {})
        : std::runtime_error(text), reason_(std::move(reason))
    {
    }

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A file error that came of this process holding as many files open as it may: committing the
// files that wait to be put in place frees descriptors for another try.
class TooManyOpenFiles : public FileError {
public:
    explicit TooManyOpenFiles(const FileError& error) : FileError(error) {}
};

// The reason given for a file the user may not write: on Windows, one with the read-only attribute.
inline constexpr const char* ReadOnlyReason = "The file is read-only";

FileError cannotOpen(const std::filesystem::path& path, std::string reason = {});
FileError cannotRead(const std::filesystem::path& path, std::string reason = {});
FileError cannotCreate(const std::filesystem::path& path, std::string reason = {});
FileError cannotWrite(const std::filesystem::path& path, std::string reason = {});
// Another program changed, moved or removed the file between our reading it and replacing it.
FileError changedByAnotherProgram(const std::filesystem::path& path);
// A rewrite of the file in place did not finish (the process was killed, or a failure could not be
// undone), and the file's original content waits in `copy`.
FileError unfinishedRewrite(const std::filesystem::path& path, const std::filesystem::path& copy);
// The same, where the file may be the one whose rewrite did not finish, or another that took its
// number (see FoundCopy).
FileError possiblyUnfinishedRewrite(const std::filesystem::path& path, const std::filesystem::path& copy);
// Other programs kept the file open, in a way that keeps us out, for longer than we waited;
// `programs` names them where the system can tell.
FileError inUseByAnotherProgram(const std::filesystem::path& path, const std::vector<std::string>& programs);

} // namespace tarnivo
