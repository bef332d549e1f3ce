#pragma once

#include <string>
#include <vector>

namespace tarnivo {

// A file that a pattern matched but whose name, joined to its folder, would lead elsewhere: one
// that holds \, / or :, or that the system reads as another (a last dot or space dropped, a
// device's name), as names on Linux file systems seen through Wine can be.
struct LeftOut {
    std::wstring name; // as found in the folder
    std::wstring pattern;
};

struct ExpandedArguments {
    std::vector<std::wstring> arguments;
    std::vector<LeftOut> leftOut;
};

// The command line's arguments as a Windows console tool takes them: the system's shells hand
// wildcards over as typed, so the tool expands them itself. An argument whose file name holds * or
// ? (which no Windows file name can hold) becomes the files that match it, in order of their names
// as the file system compares them, each with the folder that the argument gave (or ".\" before a
// name that begins with "-", which would otherwise read as an option); one that matches no file it
// can lead to stays as it is, to be reported as a file that cannot be opened. Folders are not
// matched, and a file only by its own name, not by the short 8.3 name the system may also keep.
ExpandedArguments expandWildcards(const std::vector<std::wstring>& arguments);

} // namespace tarnivo
