#pragma once

#include "platformfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tarnivo {

// Files taken in one by one, each once however it is named. Two names are one file when they are
// equal as the file system compares names (without regard to letter case on Windows) or lead to
// the same existing file (a link and its target, two hard links). A name is weighed as its file
// is when it is taken in; a file that did not exist then is known by its name alone.
class DistinctFiles {
public:
    // Takes the file in unless it is one taken in already, and says whether it did.
    bool add(const std::filesystem::path& file);
    // Lets go of a file taken in under this name, so that it may be taken in again.
    void remove(const std::filesystem::path& file);
    void clear();

private:
    // Each name with the identity its file had when it was taken in.
    std::unordered_map<std::string, std::optional<FileIdentity>> names_;
    std::unordered_set<FileIdentity, FileIdentity::Hash> identities_;
};

} // namespace tarnivo
