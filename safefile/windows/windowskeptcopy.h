#pragma once

#include "windowsfile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// What a rewrite in place keeps in keptCopiesFolder() on Windows: the copy of the original, and
// the new content that waits to be written over it.
namespace tarnivo {

// A durable copy of a file's original content, kept while the file is rewritten in place, and left
// there when the rewrite fails or the process ends part-way.
class KeptCopy {
public:
    // Copies the first `size` bytes of `from`, the file `original` names, whose lasting identity is
    // `identity`, telling `carryOn` as copyBytes does. The copy has a temporary name, and is
    // deleted with its handle, until it is whole and on disk; it then takes its own name, on disk
    // too, never another copy's. Throws "Cannot write file" for `path`, naming the folder, when it
    // cannot be made.
    static KeptCopy make(const std::filesystem::path& path, const std::filesystem::path& original,
                         const std::string& identity, HANDLE from, std::uint64_t size,
                         const std::function<bool(std::uint64_t copied)>& carryOn);

    // Puts the original content back over `target`. False when that fails.
    bool restore(HANDLE target) const;
    void remove() noexcept;
    std::string shownName() const;

private:
    KeptCopy() = default;

    bool takeName(const std::filesystem::path& original, const std::string& identity);

    Handle file_;
    std::filesystem::path name_;
    std::uint64_t size_ = 0;
};

// A new file in keptCopiesFolder() under a temporary name, deleted with its handle: where content
// waits that will be written over its original. Throws "Cannot create file" for `path`, naming the
// folder, when it cannot be made.
Handle createInKeptCopies(const std::filesystem::path& path);
// Why content could not be written to such a file, naming the folder, which may lie on another
// disk than the original: the system's reason for the last error.
std::string cannotWriteInKeptCopies();

} // namespace tarnivo
