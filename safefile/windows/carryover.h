#pragma once

#include "windowsfile.h"

// What new content must carry over from the file it replaces through its folder, on Windows, and
// what it cannot: where it cannot, the file is rewritten in place instead.
namespace tarnivo {

// Whether a file has named streams beside its content, which a new file would not have.
bool hasNamedStreams(HANDLE file);
// Gives new content the original's attributes and creation time. False when the original is
// compressed or encrypted and the content is not, or the other way round.
bool giveAttributes(const BY_HANDLE_FILE_INFORMATION& original, HANDLE content);
// Gives new content the original's owner and access control list. False when it cannot have them.
bool giveSecurity(HANDLE original, HANDLE content);

} // namespace tarnivo
