#pragma once

#include "contentdigest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#include "windowsfile.h"
#else
#include "linuxfile.h"
#endif

// What a rewrite in place keeps in keptCopiesFolder(): the copy of the original, and the new
// content that waits to be written over it. One interface, implemented by each system
// (linux/keptcopy.cpp, windows/keptcopy.cpp).
namespace tarnivo {

#ifdef _WIN32
using NativeFile = HANDLE; // an open file, as the system refers to it
using OwnedFile = Handle;  // and what closes it
#else
using NativeFile = int;
using OwnedFile = Descriptor;
#endif

// A durable copy of a file's original content, kept while the file is rewritten in place, and left
// there when the rewrite fails or the process dies.
class KeptCopy {
public:
    // Copies the first `size` bytes of `from`, the file that `path` names, adding them to `digest`
    // when one is given. Its name records `original` (the path with links followed, on Windows) and
    // its lasting identity `identity` (see KeptCopyIndex). It has no name, or a temporary one that
    // goes with the process, until it is whole and on disk, so that a copy that can be found is a
    // whole one. Between parts `carryOn` is asked whether to go on; when it says no, nothing is
    // kept: nothing is given on Linux, and "Cannot write file" is thrown on Windows.
    // Throws "Cannot write file" for `path`, naming the folder, when the copy cannot be made;
    // "Cannot read file" when the original cannot be read; and, on Linux, "was changed by another
    // program" when the original turns out shorter than it was.
    static std::optional<KeptCopy> make(const std::filesystem::path& path, const std::filesystem::path& original,
                                        const std::string& identity, NativeFile from, std::uint64_t size,
                                        ContentDigest* digest, const std::function<bool()>& carryOn);
    KeptCopy(KeptCopy&&) noexcept;
    KeptCopy& operator=(KeptCopy&&) noexcept;
    ~KeptCopy();

    // The copy, open for reading the original content back from.
    NativeFile file() const;
    std::uint64_t size() const;
    // Removes the copy; on Linux durably, since one that came back after a power cut would be
    // taken by the next run for the original of a rewrite that did not finish.
    void remove() noexcept;
    // Its path as messages show it.
    std::string shownName() const;

    struct Native;

private:
    KeptCopy();

    std::unique_ptr<Native> native_;
};

// A file in keptCopiesFolder() that goes when it is closed (no name leads to it on Linux; on
// Windows it is deleted with its handle): where content waits that will be written over its
// original. Throws "Cannot create file" for `path`, naming the folder, when it cannot be made.
OwnedFile createInKeptCopies(const std::filesystem::path& path);

// Why new content could not be written to such a file, naming the folder, which may lie on
// another disk than the original, with the system's `reason`.
std::string cannotKeepNewContent(const std::string& reason);

} // namespace tarnivo
