#include "droppedfiles.h"

#include <shlobj.h>

#include <string_view>

namespace tarnivo {

// The names follow the drop's header, each ended by a null character, the whole by another. They
// are read in one pass from the drop's memory: asking the shell for each name by its index walks the
// list from its start every time, which a drop of thousands of files pays for many times over.
std::vector<std::filesystem::path> droppedFiles(HDROP drop)
{
    std::vector<std::filesystem::path> files;
    const auto* header = static_cast<const DROPFILES*>(::GlobalLock(drop));
    if (!header)
        return files;
    const auto* start = reinterpret_cast<const char*>(header) + header->pFiles;
    if (header->fWide) {
        for (auto* name = reinterpret_cast<const wchar_t*>(start); *name;) {
            const std::wstring_view file(name);
            files.emplace_back(file);
            name += file.size() + 1;
        }
    } else {
        for (const char* name = start; *name;) {
            const std::string_view file(name);
            const int size = static_cast<int>(file.size());
            std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, name, size, nullptr, 0)), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, name, size, wide.data(), static_cast<int>(wide.size()));
            files.emplace_back(std::move(wide));
            name += file.size() + 1;
        }
    }
    ::GlobalUnlock(drop);
    return files;
}

} // namespace tarnivo
