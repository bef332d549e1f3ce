#include "openfiledialog.h"

#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

namespace tarnivo {

namespace {

// Room for what the user can type into the name box before any selection is made.
constexpr std::size_t InitialLength = 32 * 1024;

// Grows the buffer whenever the selection would not fit it: the dialog takes the buffer named
// in the structure when it closes.
UINT_PTR CALLBACK growWithSelection(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return 0;
    }
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_SELCHANGE)
        return 0;
    auto* settings = reinterpret_cast<OPENFILENAMEW*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    auto* buffer = reinterpret_cast<std::wstring*>(settings->lCustData);
    const HWND explorer = ::GetParent(dialog);
    // The names as listed (quoted, a space between) are longer than the result makes them.
    const auto names = ::SendMessageW(explorer, CDM_GETSPEC, 0, 0);
    const auto folder = ::SendMessageW(explorer, CDM_GETFOLDERPATH, 0, 0);
    if (names < 0 || folder < 0)
        return 0;
    const std::size_t needed = static_cast<std::size_t>(names + folder) + 2;
    if (needed > settings->nMaxFile) {
        buffer->resize(needed * 2);
        settings->lpstrFile = buffer->data();
        settings->nMaxFile = static_cast<DWORD>(buffer->size());
    }
    return 0;
}

std::filesystem::path documentsFolder()
{
    PWSTR folder = nullptr;
    std::filesystem::path documents;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &folder)))
        documents = folder;
    ::CoTaskMemFree(folder);
    return documents;
}

} // namespace

std::vector<std::filesystem::path> OpenFileDialog::Execute(HWND owner)
{
    if (lastFolder_.empty())
        lastFolder_ = documentsFolder();
    std::wstring buffer(InitialLength, L'\0');
    OPENFILENAMEW settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.lpstrFilter = filter.c_str();
    settings.nFilterIndex = 1;
    settings.lpstrFile = buffer.data();
    settings.nMaxFile = static_cast<DWORD>(buffer.size());
    settings.lpstrTitle = title.c_str();
    settings.lpstrInitialDir = lastFolder_.empty() ? nullptr : lastFolder_.c_str();
    settings.lpstrDefExt = defaultExtension.c_str();
    settings.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                     OFN_ENABLESIZING | OFN_ENABLEHOOK;
    settings.lpfnHook = growWithSelection;
    settings.lCustData = reinterpret_cast<LPARAM>(&buffer);
    if (::GetOpenFileNameW(&settings)) {
        std::vector<std::filesystem::path> files = chosenFiles(std::wstring_view(settings.lpstrFile, settings.nMaxFile));
        if (!files.empty())
            lastFolder_ = files.front().parent_path();
        return files;
    }
    if (const DWORD error = ::CommDlgExtendedError())
        throw std::runtime_error("The Open dialog failed with error " + std::to_string(error));
    return {};
}

std::vector<std::filesystem::path> chosenFiles(std::wstring_view result)
{
    std::vector<std::wstring_view> parts;
    for (std::size_t start = 0; start < result.size() && result[start] != L'\0';) {
        const std::size_t end = std::min(result.find(L'\0', start), result.size());
        parts.push_back(result.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() == 1)
        return {std::filesystem::path(parts.front())};
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 1; i < parts.size(); ++i)
        files.push_back(std::filesystem::path(parts.front()) / parts[i]);
    return files;
}

} // namespace tarnivo
