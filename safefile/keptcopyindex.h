#pragma once

#include "platformfile.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The name a kept copy of `original` takes in keptCopiesFolder(): the file's name (its first 150
// bytes, never cut inside a character), when the copy was made, and which file it is a copy of (its
// InputFile::lastingIdentity), so that a later run can tell which file a rewrite that did not
// finish left a copy of. Names made in the same second differ by `attempt`, from 1. Names stay
// within the 255 bytes file systems allow.
std::string keptCopyName(const std::filesystem::path& original, const std::string& identity, std::time_t made,
                         int attempt);

// The part of a lasting identity that tells where the file lies: a digest of its real path, its
// folder's with links resolved and its name, as the file system compares names.
std::string placeIdentity(const std::string& realPath);

// A kept copy found for a file.
struct FoundCopy {
    std::filesystem::path path;
    // Whether it is the file's for certain. Otherwise it is the copy of a file with the file's
    // number (an inode number, a volume's file index) at another path: the same file reached
    // through another name, or one removed since, whose number the file took.
    bool certain;
};

// The kept copies left by rewrites that did not finish, in keptCopiesFolder(), as it is when a file
// is reached: a copy that another run keeps or removes meanwhile counts from then on.
class KeptCopyIndex {
public:
    // The copy of the file whose lasting identity is `identity`, when one was left; one that is
    // the file's for certain before one that may be.
    std::optional<FoundCopy> copyOf(const std::string& identity);
    // The same, with the identity asked for only when there are copies to compare it with: it
    // costs system calls for each file of a batch.
    std::optional<FoundCopy> copyOf(const std::function<std::string()>& identity);

private:
    std::optional<FoundCopy> listedCopyOf(const std::string& identity);
    void listIfChanged();
    std::optional<FoundCopy> findCopy(const std::string& identity) const;

    std::filesystem::path folder_; // keptCopiesFolder(), looked up once for a run's many files
    std::vector<std::string> names_;
    bool listed_ = false;
    std::filesystem::file_time_type changed_; // the folder's last change, as it was listed
    bool changeSettled_ = false;              // whether that change was too long before the listing to hide another
};

} // namespace tarnivo
