#include "dialogs.h"

#include "centralerrorreport.h"

#include <stdexcept>

namespace tarnivo {

void Dialog::create(int dialog, HWND owner, const char* failure)
{
    if (!::CreateDialogParamW(instance_, MAKEINTRESOURCEW(dialog), owner, procedure, reinterpret_cast<LPARAM>(this)))
        throw std::runtime_error(failure);
}

void Dialog::showModal(int dialog, HWND owner)
{
    ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(dialog), owner, procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Dialog::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<Dialog*>(lParam)->hwnd_ = dialog;
    }
    auto* form = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!form)
        return FALSE;
    INT_PTR handled = FALSE;
    reportErrors(dialog, [&] { handled = form->handleMessage(message, wParam, lParam); });
    if (message == WM_NCDESTROY)
        form->hwnd_ = nullptr;
    return handled;
}

RECT childRect(HWND control)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HFONT windowFont(HWND window)
{
    return reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
}

HFONT derivedFont(HWND window, LONG weight, bool underline)
{
    LOGFONTW font{};
    ::GetObjectW(windowFont(window), sizeof font, &font);
    font.lfWeight = weight;
    font.lfUnderline = underline;
    return ::CreateFontIndirectW(&font);
}

} // namespace tarnivo
