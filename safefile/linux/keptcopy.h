#pragma once

#include "contentdigest.h"
#include "linuxfile.h"
#include "platformfile.h"
#include "terminationguard.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnivo {

// A durable copy of a file's original content, kept in keptCopiesFolder() while the file is
// rewritten in place, and left there when the rewrite fails or the process dies.
class KeptCopy {
public:
    // Copies the first `size` bytes of `from`, the file named `original` whose lasting identity is
    // `identity`, adding them to `digest` when one is given, and makes the copy durable under its
    // final name. Between parts `carryOn` is asked whether to go on: when it says no, nothing is
    // kept and nothing is given. Throws "Cannot write file" for `original`, naming the folder, when
    // the copy cannot be made; "Cannot read file" when the original cannot be read; and "was
    // changed by another program" when the original turns out shorter than it was.
    static std::optional<KeptCopy> make(const std::filesystem::path& original, const std::string& identity, int from,
                                        std::uint64_t size, ContentDigest* digest, const std::function<bool()>& carryOn);

    int descriptor() const { return file_.get(); }
    std::uint64_t size() const { return size_; }
    void remove() noexcept;
    // Its path as messages show it.
    std::string shownName() const;

private:
    KeptCopy() = default;

    Descriptor folder_;
    Descriptor file_;
    std::string name_;
    std::uint64_t size_ = 0;
};

// A file in keptCopiesFolder() that no name leads to, gone once closed: where content waits
// that will be written over its original. Throws "Cannot create file" for `original`, naming
// the folder, when it cannot be made.
Descriptor createUnnamedInKeptCopies(const std::filesystem::path& original);

// Why new content that waits in keptCopiesFolder() cannot be written there.
std::string cannotKeepNewContent(int error);

} // namespace tarnivo
