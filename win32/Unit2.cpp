#include "Unit2.h"

#include "centralerrorreport.h"
#include "dialogs.h"
#include "makerdetails.h"
#include "resource.h"
#include "wintext.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

namespace tarnivo {

namespace {

// The link labels, in the order of their underline states.
constexpr std::array<int, 3> Links{IDC_LABELWWW, IDC_LABEL3, IDC_LABEL4};

// The shell's answer is not examined: with no program for the target, nothing happens.
void openWithShell(const std::string& target)
{
    ::ShellExecuteW(nullptr, L"open", widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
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
    ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_FORM2), owner, DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK TForm2::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TForm2* form = formOf<TForm2>(dialog, message, lParam);
    if (!form)
        return FALSE;
    if (message == WM_INITDIALOG)
        form->hwnd_ = dialog;
    INT_PTR handled = FALSE;
    reportErrors(dialog, [&] { handled = form->handleMessage(message, wParam, lParam); });
    return handled;
}

INT_PTR TForm2::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FormCreate();
        return TRUE;
    case WM_MOUSEMOVE:
        Panel1MouseMove();
        return TRUE;
    case WM_SETCURSOR:
        if (!isLink(::GetDlgCtrlID(reinterpret_cast<HWND>(wParam))))
            return FALSE;
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return dialogResult(hwnd_, TRUE);
    case WM_CTLCOLORSTATIC:
        if (!isLink(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))))
            return FALSE;
        // The system's colour for links, which follows its light or dark scheme.
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_HOTLIGHT));
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LABELWWW:
            if (HIWORD(wParam) == STN_CLICKED)
                LabelWWWClick();
            return TRUE;
        case IDC_LABEL3:
            if (HIWORD(wParam) == STN_CLICKED)
                Label3Click();
            return TRUE;
        case IDC_LABEL4:
            if (HIWORD(wParam) == STN_CLICKED)
                Label4Click();
            return TRUE;
        case IDOK:
        case IDCANCEL:
            Button1Click();
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

void TForm2::FormCreate()
{
    underlinedFont_.reset(derivedFont(hwnd_, FW_NORMAL, true));
    const HWND tips = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
    addTip(tips, hwnd_, IDC_LABELWWW, L"Click to go to website");
    addTip(tips, hwnd_, IDC_LABEL3, L"Click to write e-mail");
    for (std::size_t link = 0; link < Links.size(); ++link) {
        const HWND label = ::GetDlgItem(hwnd_, Links[link]);
        ::SetWindowSubclass(label, LinkProc, 0, reinterpret_cast<DWORD_PTR>(this));
        // As the mouse last left them when the window was shown before.
        if (underlined_[link])
            SetWindowFont(label, underlinedFont_.get(), FALSE);
    }
}

LRESULT CALLBACK TForm2::LinkProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form)
{
    if (message == WM_MOUSEMOVE) {
        auto* self = reinterpret_cast<TForm2*>(form);
        reportErrors(self->hwnd_, [&] { self->linkMouseMove(::GetDlgCtrlID(label)); });
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(label, LinkProc, 0);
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
    openWithShell(std::string("http://") + maker::WebAddress);
}

void TForm2::Label3Click()
{
    openWithShell(std::string("mailto:") + maker::EmailAddress);
}

void TForm2::Label4Click()
{
    openWithShell(std::string("http://") + maker::IcqHost + "/public/panels/respondpanel/links/message.html?" +
                  maker::IcqNumber);
}

void TForm2::LabelWWWMouseMove()
{
    setUnderlined(0, true);
}

void TForm2::Label3MouseMove()
{
    setUnderlined(1, true);
}

void TForm2::Label4MouseMove()
{
    setUnderlined(2, true);
}

void TForm2::Panel1MouseMove()
{
    for (std::size_t link = 0; link < Links.size(); ++link)
        setUnderlined(link, false);
}

void TForm2::setUnderlined(std::size_t link, bool underlined)
{
    if (underlined_[link] == underlined)
        return;
    underlined_[link] = underlined;
    SetWindowFont(::GetDlgItem(hwnd_, Links[link]), underlined ? underlinedFont_.get() : windowFont(hwnd_), TRUE);
}

void TForm2::Button1Click()
{
    ::EndDialog(hwnd_, IDOK);
}

} // namespace tarnivo
