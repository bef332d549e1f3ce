#pragma once

#include "contentdigest.h"
#include "windowsfile.h"

#include <cstdint>
#include <filesystem>

// Rewriting a file in place on Windows: its original kept, the new content written over it, the
// original put back on failure.
namespace tarnivo {

// A file to be rewritten in place, and its new content.
struct InPlaceRewrite {
    const std::filesystem::path& path;          // as the user named it, for messages
    const std::filesystem::path& target;        // the file, links resolved
    const BY_HANDLE_FILE_INFORMATION& original; // as it was read
    const ContentDigest* readDigest;            // what was read, where its size and times cannot tell a change
    bool throughLink;                           // reached through a link, which is then followed
    HANDLE content;                             // the new content, waiting in the kept copies' folder
    std::uint64_t written;                      // its size
};

// Rewrites the file itself, keeping a durable copy of its original until the new content is whole
// and on disk (see inplacerewrite.cpp). Throws "was changed by another program", "is in use by
// another program", "Cannot create file" or "Cannot write file".
void rewriteInPlace(const InPlaceRewrite& rewrite, HoldWait& wait);

} // namespace tarnivo
