#pragma once

#include <string>
#include <vector>

namespace tarnivo {

// The command line's arguments as a Windows console tool takes them: the system's shells hand
// wildcards over as typed, so the tool expands them itself. An argument whose file name holds * or
// ? (which no Windows file name can hold) becomes the files that match it, in order of their names
// as the file system compares them, each with the folder that the argument gave (or ".\" before a
// name that begins with "-", which would otherwise read as an option); one that matches no file
// stays as it is, to be reported as a file that cannot be opened. Folders are not matched, and a
// file only by its own name, not by the short 8.3 name the system may also keep.
std::vector<std::wstring> expandWildcards(const std::vector<std::wstring>& arguments);

} // namespace tarnivo
