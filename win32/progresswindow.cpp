#include "progresswindow.h"

#include "centralerrorreport.h"
#include "dialogs.h"
#include "resource.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

namespace tarnivo {

namespace {

constexpr int BarSteps = 1000;

} // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner, std::function<void()> cancel)
    : cancel_(std::move(cancel))
{
    window_ = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!window_)
        throw std::runtime_error("Cannot create the progress window");
    ::SendDlgItemMessageW(window_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, BarSteps);
}

ProgressWindow::~ProgressWindow()
{
    ::DestroyWindow(window_);
}

void ProgressWindow::show()
{
    // Over the middle of the window whose run it shows.
    RECT owner{}, own{};
    ::GetWindowRect(::GetWindow(window_, GW_OWNER), &owner);
    ::GetWindowRect(window_, &own);
    ::SetWindowPos(window_, nullptr, (owner.left + owner.right - (own.right - own.left)) / 2,
                   (owner.top + owner.bottom - (own.bottom - own.top)) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void ProgressWindow::hide()
{
    ::ShowWindow(window_, SW_HIDE);
}

void ProgressWindow::showFile(std::size_t index, std::size_t count, const std::filesystem::path& file,
                              std::uint64_t done, std::uint64_t total)
{
    const std::wstring counted = L"File " + std::to_wstring(index + 1) + L" of " + std::to_wstring(count);
    ::SetDlgItemTextW(window_, IDC_PROGRESS_COUNT, counted.c_str());
    ::SetDlgItemTextW(window_, IDC_PROGRESS_FILE, file.c_str());
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    const double position = (static_cast<double>(index) + share) / static_cast<double>(count);
    ::SendDlgItemMessageW(window_, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(position * BarSteps), 0);
}

INT_PTR CALLBACK ProgressWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ProgressWindow* form = formOf<ProgressWindow>(dialog, message, lParam);
    if (!form)
        return FALSE;
    if (message == WM_INITDIALOG)
        return TRUE;
    // Cancel, Escape and the close button all cancel the run.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        reportErrors(dialog, [form] { form->cancel_(); });
        return TRUE;
    }
    return FALSE;
}

} // namespace tarnivo
