#include "progresswindow.h"

#include "elidedpath.h"
#include "progress.h"
#include "resource.h"
#include "runrelay.h"
#include "wintext.h"

#include <commctrl.h>

namespace tarnivo {

namespace {

constexpr UINT_PTR RefreshTimer = 1;

} // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner, RunRelay& run) : Dialog(instance), run_(run)
{
    create(IDD_PROGRESS, owner, "Cannot create the progress window");
}

ProgressWindow::~ProgressWindow()
{
    if (handle())
        ::DestroyWindow(handle());
}

INT_PTR ProgressWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_DIALOG_MSG(WM_INITDIALOG, &ProgressWindow::WMInitDialog);
        HANDLE_DIALOG_MSG(WM_COMMAND, &ProgressWindow::WMCommand);
        HANDLE_DIALOG_MSG(WM_TIMER, &ProgressWindow::WMTimer);
    }
    return FALSE;
}

BOOL ProgressWindow::WMInitDialog(HWND, LPARAM)
{
    ::SendDlgItemMessageW(handle(), IDC_PROGRESS_FILEBAR, PBM_SETRANGE32, 0, FileBarSteps);
    return TRUE;
}

// Cancel, Escape and the window's close button.
void ProgressWindow::WMCommand(int id, HWND, UINT)
{
    if (id != IDCANCEL)
        return;
    run_.cancel();
    refresh();
}

void ProgressWindow::WMTimer(UINT)
{
    refresh();
}

void ProgressWindow::follow()
{
    started_ = std::chrono::steady_clock::now();
    ::SetTimer(handle(), RefreshTimer, static_cast<UINT>(RefreshProgressEvery.count()), nullptr);
}

void ProgressWindow::stopFollowing()
{
    ::KillTimer(handle(), RefreshTimer);
    hide();
}

void ProgressWindow::hide()
{
    ::ShowWindow(handle(), SW_HIDE);
}

void ProgressWindow::refresh()
{
    // A modal box over the owner leaves it disabled until the box closes.
    const bool boxOpen = !::IsWindowEnabled(::GetWindow(handle(), GW_OWNER));
    if (!progressShown(std::chrono::steady_clock::now() - started_, boxOpen)) {
        hide();
        return;
    }
    if (!::IsWindowVisible(handle()))
        showOverOwner();
    const ProgressDisplay display = progressDisplay(run_.progress());
    ::SetDlgItemTextW(handle(), IDC_PROGRESS_HEADING, widen(display.heading).c_str());
    ::SendDlgItemMessageW(handle(), IDC_PROGRESS_FILESBAR, PBM_SETRANGE32, 0, RunBarSteps);
    ::SendDlgItemMessageW(handle(), IDC_PROGRESS_FILESBAR, PBM_SETPOS, static_cast<WPARAM>(display.runSteps), 0);
    const HWND name = ::GetDlgItem(handle(), IDC_PROGRESS_NAME);
    RECT room{};
    ::GetClientRect(name, &room);
    ::SetWindowTextW(name, elidedPath(name, display.name.native(), room.right).c_str());
    const int shown = display.largeFile ? SW_SHOWNA : SW_HIDE;
    ::ShowWindow(::GetDlgItem(handle(), IDC_PROGRESS_FILEBAR), shown);
    ::ShowWindow(::GetDlgItem(handle(), IDC_PROGRESS_AMOUNT), shown);
    if (display.largeFile) {
        ::SendDlgItemMessageW(handle(), IDC_PROGRESS_FILEBAR, PBM_SETPOS, static_cast<WPARAM>(display.fileSteps), 0);
        ::SetDlgItemTextW(handle(), IDC_PROGRESS_AMOUNT, widen(display.fileAmount).c_str());
    }
    ::EnableWindow(::GetDlgItem(handle(), IDCANCEL), display.cancellable);
}

// Over the middle of the window whose run it shows.
void ProgressWindow::showOverOwner()
{
    RECT owner{}, own{};
    ::GetWindowRect(::GetWindow(handle(), GW_OWNER), &owner);
    ::GetWindowRect(handle(), &own);
    ::SetWindowPos(handle(), nullptr, (owner.left + owner.right - (own.right - own.left)) / 2,
                   (owner.top + owner.bottom - (own.bottom - own.top)) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

} // namespace tarnivo
