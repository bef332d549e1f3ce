#include "messagebox.h"

#include <commctrl.h>

#include <string>

namespace tarnivo {

void showMessage(HWND owner, std::wstring_view caption, std::wstring_view text, std::wstring_view secondary,
                 PCWSTR icon)
{
    const std::wstring captionText(caption), mainText(text), secondaryText(secondary);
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
