#pragma once

#include "centralerrorreport.h"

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

// The whole of a form's static dialog procedure: finds the form, keeps its window handle while
// the window lives, and hands it each message within the central error report's boundary.
template <typename Form>
INT_PTR dispatchToForm(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Form* form = formOf<Form>(dialog, message, lParam);
    if (!form)
        return FALSE;
    if (message == WM_INITDIALOG)
        form->hwnd_ = dialog;
    INT_PTR handled = FALSE;
    reportErrors(dialog, [&] { handled = form->handleMessage(message, wParam, lParam); });
    if (message == WM_NCDESTROY)
        form->hwnd_ = nullptr;
    return handled;
}

// Posted by a dialog to itself on WM_DPICHANGED, to come after the dialog manager has scaled it
// and its controls to the new dots per inch.
inline constexpr UINT WM_DPI_SCALED = WM_APP + 10;

// A dialog procedure's answer to a message whose result is not its return value (WM_NOTIFY).
inline INT_PTR dialogResult(HWND dialog, LRESULT result)
{
    ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

// Where a control lies in its window's client area.
RECT childRect(HWND control);

// The fonts of a window and the ones derived from it: the dialog's font with another weight or
// an underline, at the window's own size.
HFONT windowFont(HWND window);
HFONT derivedFont(HWND window, LONG weight, bool underline);

} // namespace tarnivo
