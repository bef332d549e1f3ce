#include "Unit2.h"

#include "centralerrorreport.h"
#include "dialogs.h"
#include "handles.h"
#include "product.h"
#include "resource.h"
#include "wintext.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace tarnivo {

namespace {

// The link labels, in the order of their underline states.
constexpr std::array<int, 3> Links{IDC_LABELWWW, IDC_LABEL3, IDC_LABEL4};

// The system's colour for links where it stands out from the window's face; under themes that
// use it for something paler, the selection colour, blue in every standard scheme.
COLORREF linkColour()
{
    const auto brightness = [](COLORREF colour) { return GetRValue(colour) * 3 + GetGValue(colour) * 6 + GetBValue(colour); };
    const COLORREF link = ::GetSysColor(COLOR_HOTLIGHT);
    const int contrast = brightness(::GetSysColor(COLOR_BTNFACE)) - brightness(link);
    return std::abs(contrast) >= 1000 ? link : ::GetSysColor(COLOR_HIGHLIGHT);
}

// The shell's answer is not examined: with no program for the target, nothing happens.
void openWithShell(const char* target)
{
    ::ShellExecuteW(nullptr, L"open", widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// A focus rectangle around the label's text, which the label centres.
void drawFocus(HWND label)
{
    const WindowDC dc(label);
    const Selection font(dc.get(), windowFont(label));
    const std::wstring text = windowText(label);
    RECT client{}, bounds{};
    ::GetClientRect(label, &client);
    ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const LONG left = std::max(0L, (client.right - bounds.right) / 2);
    RECT focus{left, 0, std::min(client.right, left + bounds.right + 1), client.bottom};
    ::DrawFocusRect(dc.get(), &focus);
}

void addTip(HWND tips, HWND dialog, int label, const wchar_t* text)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(dialog, label));
    tool.lpszText = const_cast<wchar_t*>(text);
    ::SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace

void TForm2::ShowModal(HWND owner)
{
    showModal(IDD_FORM2, owner);
}

INT_PTR TForm2::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_DIALOG_MSG(WM_INITDIALOG, &TForm2::FormCreate);
        HANDLE_DIALOG_MSG(WM_MOUSEMOVE, &TForm2::Panel1MouseMove);
        HANDLE_DIALOG_MSG(WM_SETCURSOR, &TForm2::WMSetCursor);
        HANDLE_DIALOG_MSG(WM_COMMAND, &TForm2::WMCommand);
    case WM_DPICHANGED:
        ::PostMessageW(handle(), WM_DPI_SCALED, 0, 0);
        return FALSE;
    case WM_DPI_SCALED:
        applyDpi();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The brush goes back as it is: the message cracker would cut it to 32 bits.
        if (!isLink(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))))
            return FALSE;
        ::SetTextColor(reinterpret_cast<HDC>(wParam), linkColour());
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    return FALSE;
}

BOOL TForm2::FormCreate(HWND, LPARAM)
{
    const HWND tips = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle(), nullptr, instance(),
                                        nullptr);
    addTip(tips, handle(), IDC_LABELWWW, L"Click to go to website");
    addTip(tips, handle(), IDC_LABEL3, L"Click to write e-mail");
    for (const int link : Links)
        ::SetWindowSubclass(::GetDlgItem(handle(), link), LinkProc, 0, reinterpret_cast<DWORD_PTR>(this));
    fitNoteToText();
    applyDpi();
    return TRUE;
}

void TForm2::WMCommand(int id, HWND, UINT code)
{
    switch (id) {
    case IDC_LABELWWW:
        if (code == STN_CLICKED)
            LabelWWWClick();
        break;
    case IDC_LABEL3:
        if (code == STN_CLICKED)
            Label3Click();
        break;
    case IDC_LABEL4:
        if (code == STN_CLICKED)
            Label4Click();
        break;
    case IDOK:
    case IDCANCEL:
        Button1Click();
        break;
    }
}

// A hand over the links; elsewhere the cursor the system would show.
BOOL TForm2::WMSetCursor(HWND window, UINT hitTest, UINT message)
{
    if (!isLink(::GetDlgCtrlID(window)))
        return FORWARD_WM_SETCURSOR(handle(), window, hitTest, message, ::DefWindowProcW);
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
}

// The note is sized to its text, whose lines are never wrapped: where the font is larger than
// the form was laid out for, the window grows to hold it, the OK button below it.
void TForm2::fitNoteToText()
{
    const HWND note = ::GetDlgItem(handle(), IDC_LABEL5);
    const HWND ok = ::GetDlgItem(handle(), IDOK);
    RECT text{};
    {
        const WindowDC dc(note);
        const Selection font(dc.get(), windowFont(note));
        const std::wstring lines = windowText(note);
        ::DrawTextW(dc.get(), lines.c_str(), static_cast<int>(lines.size()), &text, DT_CALCRECT | DT_NOPREFIX);
    }
    const RECT place = childRect(note);
    const RECT button = childRect(ok);
    RECT client{};
    ::GetClientRect(handle(), &client);
    const LONG wider = std::max(0L, place.left * 2 + text.right - client.right);
    const LONG taller = std::max(0L, place.top + text.bottom - place.bottom);
    ::SetWindowPos(note, nullptr, place.left, place.top, text.right, text.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    if (wider == 0 && taller == 0)
        return;
    ::SetWindowPos(ok, nullptr, button.left + wider / 2, button.top + taller, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{};
    ::GetWindowRect(handle(), &frame);
    ::SetWindowPos(handle(), nullptr, frame.left - wider / 2, frame.top - taller / 2, frame.right - frame.left + wider,
                   frame.bottom - frame.top + taller, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The underline font at the window's size; the links underlined as the mouse last left them,
// also when the window was shown before.
void TForm2::applyDpi()
{
    underlinedFont_.reset(derivedFont(handle(), FW_NORMAL, true));
    for (std::size_t link = 0; link < Links.size(); ++link) {
        if (underlined_[link])
            SetWindowFont(::GetDlgItem(handle(), Links[link]), underlinedFont_.get(), TRUE);
    }
}

// Each link is reached with Tab, shows a focus rectangle while it has the keyboard, and is followed
// with Enter or Space, as a click follows it.
LRESULT CALLBACK TForm2::LinkProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form)
{
    auto* self = reinterpret_cast<TForm2*>(form);
    switch (message) {
    case WM_MOUSEMOVE:
        reportErrors(self->handle(), [&] { self->linkMouseMove(::GetDlgCtrlID(label)); });
        break;
    case WM_GETDLGCODE:
        // Enter and Space are the link's, not the OK button's.
        if (lParam && (wParam == VK_RETURN || wParam == VK_SPACE))
            return DLGC_WANTMESSAGE;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_SPACE) {
            ::SendMessageW(self->handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(label), STN_CLICKED),
                           reinterpret_cast<LPARAM>(label));
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(label, nullptr, TRUE);
        break;
    case WM_PAINT: {
        const LRESULT result = ::DefSubclassProc(label, message, wParam, lParam);
        if (::GetFocus() == label)
            drawFocus(label);
        return result;
    }
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(label, LinkProc, 0);
        break;
    }
    return ::DefSubclassProc(label, message, wParam, lParam);
}

void TForm2::linkMouseMove(int label)
{
    switch (label) {
    case IDC_LABELWWW:
        LabelWWWMouseMove();
        break;
    case IDC_LABEL3:
        Label3MouseMove();
        break;
    case IDC_LABEL4:
        Label4MouseMove();
        break;
    }
}

bool TForm2::isLink(int control)
{
    return std::find(Links.begin(), Links.end(), control) != Links.end();
}

void TForm2::LabelWWWClick()
{
    openWithShell(product::WebLink);
}

void TForm2::LabelWWWMouseMove()
{
    setUnderlined(0, true);
}

void TForm2::Label3Click()
{
    openWithShell(product::EmailLink);
}

void TForm2::Label3MouseMove()
{
    setUnderlined(1, true);
}

void TForm2::Label4Click()
{
    openWithShell(product::IcqLink);
}

void TForm2::Label4MouseMove()
{
    setUnderlined(2, true);
}

void TForm2::Panel1MouseMove(int, int, UINT)
{
    for (std::size_t link = 0; link < Links.size(); ++link)
        setUnderlined(link, false);
}

void TForm2::setUnderlined(std::size_t link, bool underlined)
{
    if (underlined_[link] == underlined)
        return;
    underlined_[link] = underlined;
    SetWindowFont(::GetDlgItem(handle(), Links[link]), underlined ? underlinedFont_.get() : windowFont(handle()), TRUE);
}

void TForm2::Button1Click()
{
    ::EndDialog(handle(), IDOK);
}

} // namespace tarnivo
