#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>

namespace tarnivo::test {

// A drop as the shell hands it over: the names in wide characters, each ended by a null
// character, the whole by another. The window it is sent to frees it.
template <typename Names>
HDROP makeDrop(const Names& names)
{
    std::wstring list;
    for (const auto& name : names)
        list += std::wstring(name) + L'\0';
    list += L'\0';
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace tarnivo::test
