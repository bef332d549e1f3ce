#pragma once

#include "commandline.h"

#include <filesystem>
#include <istream>
#include <vector>

namespace tarnivo {

// The names a list holds, one a line or each ended by a NUL byte, as bytes (UTF-8 on Windows);
// empty ones are left out. On Windows a line may end in CR LF, and the list begin with a UTF-8
// byte order mark.
std::vector<std::filesystem::path> readNameList(std::istream& list, bool nullSeparated);

// The names a run takes, in order: each name given; with `recursive`, a folder given stands for
// the regular files in it and in its subfolders, in name order. Links found in a folder are not
// followed, nor is anything but a regular file or a folder taken, so that nothing of that kind is
// ever opened; the kept-copies folder is never entered. A folder that cannot be listed stays in
// the list as given, for the run to tell why it cannot be opened.
std::vector<RunName> runNames(const std::vector<std::filesystem::path>& given, bool recursive);

} // namespace tarnivo
