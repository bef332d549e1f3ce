#include "droppedfiles.h"

namespace tarnivo {

std::vector<std::filesystem::path> droppedFiles(HDROP drop)
{
    std::vector<std::filesystem::path> files;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    files.reserve(count);
    for (UINT index = 0; index < count; ++index) {
        std::wstring name(::DragQueryFileW(drop, index, nullptr, 0), L'\0');
        // The terminator goes where std::wstring keeps its own.
        name.resize(::DragQueryFileW(drop, index, name.data(), static_cast<UINT>(name.size()) + 1));
        files.emplace_back(std::move(name));
    }
    return files;
}

} // namespace tarnivo
