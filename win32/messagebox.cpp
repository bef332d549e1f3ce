#include "messagebox.h"

#include <commctrl.h>

#include <string>

namespace tarnivo {

std::wstring wrappedAtFolders(std::wstring_view text)
{
    std::wstring wrapped;
    std::size_t line = 0; // characters since the last place the line may break
    for (std::size_t at = 0; at < text.size(); ++at) {
        const wchar_t c = text[at];
        wrapped += c;
        line = c == L' ' || c == L'\n' ? 0 : line + 1;
        if (line < LongestUnbrokenRun)
            continue;
        // Back to the last folder's end within the run, or here when the run has none.
        const std::size_t separator = wrapped.find_last_of(L"\\/", wrapped.size() - 1);
        const std::size_t runStart = wrapped.size() - line;
        const std::size_t breakAt = separator != std::wstring::npos && separator >= runStart ? separator + 1 : wrapped.size();
        wrapped.insert(breakAt, 1, L'\n');
        line = wrapped.size() - breakAt - 1;
    }
    return wrapped;
}

void showMessage(HWND owner, std::wstring_view caption, std::wstring_view text, std::wstring_view secondary,
                 PCWSTR icon)
{
    const std::wstring captionText(caption), mainText = wrappedAtFolders(text), secondaryText = wrappedAtFolders(secondary);
    TASKDIALOGCONFIG box{};
    box.cbSize = sizeof box;
    box.hwndParent = owner;
    box.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    box.dwCommonButtons = TDCBF_OK_BUTTON;
    box.pszWindowTitle = captionText.c_str();
    box.pszMainIcon = icon;
    box.pszMainInstruction = mainText.c_str();
    box.pszContent = secondaryText.empty() ? nullptr : secondaryText.c_str();
    ::TaskDialogIndirect(&box, nullptr, nullptr, nullptr);
}

} // namespace tarnivo
