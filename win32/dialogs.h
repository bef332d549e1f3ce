#pragma once

#include <windows.h>
#include <windowsx.h>

namespace tarnivo {

// A window made from a dialog template, and the object behind it: handed over in WM_INITDIALOG's
// lParam and kept in DWLP_USER, where the one dialog procedure finds it for every later message
// and hands it each message within the central error report's boundary. The handle is known from
// WM_INITDIALOG until WM_NCDESTROY; nothing before WM_INITDIALOG reaches the form.
class Dialog {
public:
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    HWND handle() const { return hwnd_; }

protected:
    explicit Dialog(HINSTANCE instance) : instance_(instance) {}
    ~Dialog() = default;

    // A modeless window, hidden until shown. Throws `failure` when the window cannot be made.
    void create(int dialog, HWND owner, const char* failure);
    // A modal window over `owner`, which takes no input until it is closed.
    void showModal(int dialog, HWND owner);

    // The form's answer to a message, as a dialog procedure's: FALSE leaves the message to the
    // dialog manager. HANDLE_DIALOG_MSG makes each case of it one line.
    virtual INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HINSTANCE instance() const { return instance_; }

private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
};

// A member function as a message cracker's handler: the cracker's arguments after the window's
// handle, which the form knows, go to the member.
template <typename Form, typename Result, typename... Arguments>
auto memberHandler(Form* form, Result (Form::*member)(Arguments...))
{
    return [form, member](HWND, Arguments... arguments) { return (form->*member)(arguments...); };
}

// A case of Dialog::handleMessage: the message cracked by <windowsx.h> for the member handler,
// whose result goes where a dialog procedure must leave it.
#define HANDLE_DIALOG_MSG(message, member)                                                           \
    case (message):                                                                                 \
        return SetDlgMsgResult(handle(), (message),                                                 \
                               HANDLE_##message(handle(), wParam, lParam, memberHandler(this, member)))

// Posted by a dialog to itself on WM_DPICHANGED, to come after the dialog manager has scaled it
// and its controls to the new dots per inch.
inline constexpr UINT WM_DPI_SCALED = WM_APP + 10;

// Where a control lies in its window's client area.
RECT childRect(HWND control);

// The fonts of a window and the ones derived from it: the dialog's font with another weight or
// an underline, at the window's own size.
HFONT windowFont(HWND window);
HFONT derivedFont(HWND window, LONG weight, bool underline);

} // namespace tarnivo
