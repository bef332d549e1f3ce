#pragma once

#include "platformfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarnivo {

// Files taken in one by one, each once however it is named. Two names are one file when they are
// equal as the file system compares names (without regard to letter case on Windows) or lead to
// the same existing file (a link and its target, two hard links). A name is weighed as its file
// is when it is taken in; a file that did not exist then is known by its name alone.
class DistinctFiles {
public:
    // Takes the file in unless it is one taken in already, and says whether it did.
    bool add(const std::filesystem::path& file);
    // The name under which the file that `file` names was taken in; nothing when it was not.
    std::optional<std::filesystem::path> takenAs(const std::filesystem::path& file) const;
    // Lets go of a file taken in under this name, so that it may be taken in again.
    void remove(const std::filesystem::path& file);
    void clear();

private:
    struct Taken {
        std::filesystem::path file;
        std::optional<FileIdentity> identity; // the file's when it was taken in
    };

    // Each file taken in by its name as the file system compares names, and the names of those
    // that existed by their identity.
    std::unordered_map<std::string, Taken> names_;
    std::unordered_map<FileIdentity, std::string, FileIdentity::Hash> identities_;
};

} // namespace tarnivo
