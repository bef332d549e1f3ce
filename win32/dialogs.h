#pragma once

#include <windows.h>

namespace tarnivo {

// The object behind a dialog: handed over in WM_INITDIALOG's lParam and kept in DWLP_USER, where
// the dialog's static procedure finds it for every later message. Nothing before WM_INITDIALOG.
template <typename Form>
Form* formOf(HWND dialog, UINT message, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return reinterpret_cast<Form*>(lParam);
    }
    return reinterpret_cast<Form*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

// A dialog procedure's answer to a message whose result is not its return value (WM_NOTIFY).
inline INT_PTR dialogResult(HWND dialog, LRESULT result)
{
    ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

// The fonts of a window and the ones derived from it: the dialog's font with another weight or
// an underline, at the window's own size.
HFONT windowFont(HWND window);
HFONT derivedFont(HWND window, LONG weight, bool underline);

} // namespace tarnivo
