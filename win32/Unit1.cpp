#include "Unit1.h"

#include "Unit2.h"
#include "centralerrorreport.h"
#include "dialogs.h"
#include "droppedfiles.h"
#include "elidedpath.h"
#include "messagebox.h"
#include "resource.h"
#include "wintext.h"

#include <commctrl.h>
#include <windowsx.h>

#include <iterator>
#include <stdexcept>

namespace tarnivo {

namespace {

constexpr UINT_PTR ProgressTimer = 1;
// A run that is over sooner shows no progress.
constexpr UINT ProgressDelay = 500;

// The mark images, in the order they are added to the image list: as in the Qt window, a tick,
// then the system's information, warning and error icons.
enum MarkImage { ConvertedImage, SkippedImage, StoppedImage, FailedImage };

int markImage(FileOutcome::Kind kind)
{
    switch (kind) {
    case FileOutcome::Kind::Converted:
        return ConvertedImage;
    case FileOutcome::Kind::Skipped:
        return SkippedImage;
    case FileOutcome::Kind::Failed:
        return FailedImage;
    case FileOutcome::Kind::Stopped:
    case FileOutcome::Kind::Cancelled:
        break;
    }
    return StoppedImage;
}

} // namespace

TForm1::TForm1(HINSTANCE instance) : instance_(instance)
{
    if (!::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_FORM1), nullptr, DialogProc, reinterpret_cast<LPARAM>(this)))
        throw std::runtime_error("Cannot create the main window");
}

TForm1::~TForm1()
{
    if (hwnd_)
        ::DestroyWindow(hwnd_);
}

void TForm1::show()
{
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::SetForegroundWindow(hwnd_);
}

INT_PTR CALLBACK TForm1::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return dispatchToForm<TForm1>(dialog, message, wParam, lParam);
}

INT_PTR TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FormCreate();
        return TRUE;
    case WM_DESTROY:
        FormDestroy();
        return TRUE;
    case WM_SIZE:
        anchors_.apply(hwnd_);
        FormResize();
        return TRUE;
    case WM_DPICHANGED:
        // The dialog manager scales the window and its controls first.
        ::PostMessageW(hwnd_, WM_DPI_SCALED, 0, 0);
        return FALSE;
    case WM_DPI_SCALED:
        applyDpi();
        FormResize();
        return TRUE;
    case WM_DROPFILES:
        WMDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) != StringGrid1)
            return FALSE;
        showListMenu(lParam);
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->hwndFrom == rowTips_ &&
            reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
            showRowTip(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
            return TRUE;
        }
        if (reinterpret_cast<NMHDR*>(lParam)->hwndFrom != StringGrid1)
            return FALSE;
        return handleGridNotification(reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BUTTON1:
            Button1Click();
            return TRUE;
        case IDC_BUTTON2:
        case IDM_REMOVE:
            Button2Click();
            return TRUE;
        case IDC_BUTTON3:
            Button3Click();
            return TRUE;
        case IDC_BUTTON4:
            Button4Click();
            return TRUE;
        case IDM_REMOVE_ALL:
            RemoveAll();
            return TRUE;
        case IDCANCEL: // Escape does not close the main window
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        close();
        return TRUE;
    case WM_TIMER:
        ::KillTimer(hwnd_, ProgressTimer);
        if (progress_)
            progress_->show();
        return TRUE;
    case WM_RUN_CALL:
        BackgroundRun::call(lParam);
        return TRUE;
    case WM_RUN_ENDED:
        runEnded();
        return TRUE;
    }
    return FALSE;
}

void TForm1::FormCreate()
{
    ::DragAcceptFiles(hwnd_, TRUE);

    OpenDialog1.title = L"Please select Vegas 4 EDL files for convertion";
    constexpr wchar_t Filter[] = L"Vegas EDL files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    OpenDialog1.filter.assign(Filter, std::size(Filter));
    OpenDialog1.defaultExtension = L"txt";

    StringGrid1 = ::GetDlgItem(hwnd_, IDC_STRINGGRID1);
    ListView_SetExtendedListViewStyle(StringGrid1, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    ListView_InsertColumn(StringGrid1, 0, &column);
    createRowTips();
    applyDpi();
    listMenu_.reset(::LoadMenuW(instance_, MAKEINTRESOURCEW(IDM_LIST)));
    // The grid's client area also narrows when its scroll bar appears.
    ::SetWindowSubclass(StringGrid1, GridProc, 0, reinterpret_cast<DWORD_PTR>(this));
    ListView_SetItemCountEx(StringGrid1, list_.rowCount(), LVSICF_NOSCROLL);
    setCurrentRow(0);

    anchors_.add(StringGrid1, Anchors::Left | Anchors::Top | Anchors::Right | Anchors::Bottom);
    for (const int button : {IDC_BUTTON1, IDC_BUTTON2, IDC_BUTTON4})
        anchors_.add(::GetDlgItem(hwnd_, button), Anchors::Left | Anchors::Bottom);
    anchors_.add(::GetDlgItem(hwnd_, IDC_BUTTON3), Anchors::Right | Anchors::Bottom);
    FormResize();
}

// What the system does not scale by itself: our own fonts, icons and images, at the window's
// dots per inch.
void TForm1::applyDpi()
{
    const UINT dpi = ::GetDpiForWindow(hwnd_);
    bigIcon_.reset(static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(IDI_TARNIVO), IMAGE_ICON,
                                                   ::GetSystemMetricsForDpi(SM_CXICON, dpi),
                                                   ::GetSystemMetricsForDpi(SM_CYICON, dpi), 0)));
    smallIcon_.reset(static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(IDI_TARNIVO), IMAGE_ICON,
                                                     ::GetSystemMetricsForDpi(SM_CXSMICON, dpi),
                                                     ::GetSystemMetricsForDpi(SM_CYSMICON, dpi), 0)));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    boldFont_.reset(derivedFont(hwnd_, FW_BOLD, false));
    SetWindowFont(::GetDlgItem(hwnd_, IDC_BUTTON3), boldFont_.get(), TRUE);
    createMarkImages(dpi);
    // Wide enough for long paths; longer ones break at spaces.
    ::SendMessageW(rowTips_, TTM_SETMAXTIPWIDTH, 0, ::MulDiv(640, static_cast<int>(dpi), 96));
}

void TForm1::createMarkImages(UINT dpi)
{
    const int width = ::GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    const int height = ::GetSystemMetricsForDpi(SM_CYSMICON, dpi);
    ImageListOwner images(::ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 0));
    const IconOwner converted(static_cast<HICON>(
        ::LoadImageW(instance_, MAKEINTRESOURCEW(IDI_CONVERTED), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
    ::ImageList_AddIcon(images.get(), converted.get());
    for (const PCWSTR icon : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR}) {
        // The system's own icon, shared: not ours to destroy.
        const auto shared = static_cast<HICON>(::LoadImageW(nullptr, icon, IMAGE_ICON, width, height, LR_SHARED));
        ::ImageList_AddIcon(images.get(), shared);
    }
    // The grid lets go of the old images before they are destroyed.
    ListView_SetImageList(StringGrid1, images.get(), LVSIL_SMALL);
    markImages_ = std::move(images);
}

// One tip for the whole grid, whose text is the row under the mouse: the full path, and the row's
// outcome beneath it. Asked for each time the tip shows, so that no length limits it.
void TForm1::createRowTips()
{
    rowTips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_,
                                 nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(StringGrid1);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(rowTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int TForm1::rowUnderMouse() const
{
    LVHITTESTINFO hit{};
    ::GetCursorPos(&hit.pt);
    ::ScreenToClient(StringGrid1, &hit.pt);
    return ListView_HitTest(StringGrid1, &hit);
}

void TForm1::FormDestroy()
{
    ::DragAcceptFiles(hwnd_, FALSE);
    ::RemoveWindowSubclass(StringGrid1, GridProc, 0);
    ::PostQuitMessage(0);
}

void TForm1::FormResize()
{
    RECT client{};
    ::GetClientRect(StringGrid1, &client);
    ListView_SetColumnWidth(StringGrid1, 0, client.right - 1);
}

LRESULT CALLBACK TForm1::GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form)
{
    const LRESULT result = ::DefSubclassProc(grid, message, wParam, lParam);
    auto* self = reinterpret_cast<TForm1*>(form);
    if (message == WM_SIZE)
        reportErrors(self->hwnd_, [self] { self->FormResize(); });
    // Another row under the mouse: its own tip, after the usual pause.
    if (message == WM_MOUSEMOVE && self->rowUnderMouse() != self->tipRow_) {
        self->tipRow_ = self->rowUnderMouse();
        ::SendMessageW(self->rowTips_, TTM_POP, 0, 0);
    }
    return result;
}

void TForm1::AddFile(const std::filesystem::path& file)
{
    if (!list_.add(file))
        return;
    listChanged();
    FormResize();
}

void TForm1::Button1Click()
{
    if (running())
        return;
    for (const std::filesystem::path& file : OpenDialog1.Execute(hwnd_))
        AddFile(file);
}

void TForm1::Button2Click()
{
    if (running() || list_.empty())
        return;
    const std::size_t current = list_.remove(currentRow());
    listChanged();
    setCurrentRow(current);
    FormResize();
}

void TForm1::RemoveAll()
{
    if (running() || list_.empty())
        return;
    list_.clear();
    listChanged();
    setCurrentRow(0);
    FormResize();
}

void TForm1::Button3Click()
{
    if (running() || list_.empty())
        return;
    runFiles_ = list_.files();
    marks_.assign(runFiles_.size(), std::nullopt);
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
    progress_ = std::make_unique<ProgressWindow>(instance_, hwnd_, [this] {
        if (run_)
            run_->cancel();
    });
    RunQuestions& questions = *this;
    run_ = std::make_unique<BackgroundRun>(hwnd_, runFiles_, questions);
    for (const int command : {IDC_BUTTON1, IDC_BUTTON2, IDC_BUTTON3})
        ::EnableWindow(::GetDlgItem(hwnd_, command), FALSE);
    ::SetTimer(hwnd_, ProgressTimer, ProgressDelay, nullptr);
}

void TForm1::runEnded()
{
    ::KillTimer(hwnd_, ProgressTimer);
    const std::exception_ptr error = run_->finish();
    run_.reset();
    progress_.reset();
    for (const int command : {IDC_BUTTON1, IDC_BUTTON2, IDC_BUTTON3})
        ::EnableWindow(::GetDlgItem(hwnd_, command), TRUE);
    if (error)
        reportErrors(hwnd_, [&] { std::rethrow_exception(error); });
    if (closeWhenRunEnds_)
        ::DestroyWindow(hwnd_);
}

// Closing during a run cancels it; the window closes once the file being converted is left as
// it was.
void TForm1::close()
{
    if (!running()) {
        ::DestroyWindow(hwnd_);
        return;
    }
    closeWhenRunEnds_ = true;
    run_->cancel();
}

void TForm1::Button4Click()
{
    if (aboutWindow_)
        aboutWindow_->ShowModal(hwnd_);
}

void TForm1::WMDropFiles(HDROP drop)
{
    const DropOwner owned(drop);
    if (running())
        return;
    for (const std::filesystem::path& file : droppedFiles(drop))
        AddFile(file);
}

void TForm1::showListMenu(LPARAM at)
{
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // From the keyboard: at the current row.
    if (point.x == -1 && point.y == -1) {
        RECT row{};
        ListView_GetItemRect(StringGrid1, static_cast<int>(currentRow()), &row, LVIR_LABEL);
        point = {row.left, row.bottom};
        ::ClientToScreen(StringGrid1, &point);
    }
    const HMENU menu = ::GetSubMenu(listMenu_.get(), 0);
    const UINT enabled = running() || list_.empty() ? MF_GRAYED : MF_ENABLED;
    ::EnableMenuItem(menu, IDM_REMOVE, MF_BYCOMMAND | enabled);
    ::EnableMenuItem(menu, IDM_REMOVE_ALL, MF_BYCOMMAND | enabled);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, hwnd_, nullptr);
}

INT_PTR TForm1::handleGridNotification(NMHDR* notification)
{
    switch (notification->code) {
    case LVN_GETDISPINFOW:
        showRowText(*reinterpret_cast<NMLVDISPINFOW*>(notification));
        return TRUE;
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(notification)->wVKey == VK_DELETE)
            Button2Click();
        return TRUE;
    }
    return FALSE;
}

void TForm1::showRowText(NMLVDISPINFOW& item)
{
    const auto row = static_cast<std::size_t>(item.item.iItem);
    if (item.item.mask & LVIF_IMAGE) {
        const bool marked = row < marks_.size() && marks_[row];
        item.item.iImage = marked ? markImage(marks_[row]->kind) : I_IMAGENONE;
    }
    if (item.item.mask & LVIF_TEXT) {
        // The space left beside the mark, less the grid's own margins.
        const UINT dpi = ::GetDpiForWindow(StringGrid1);
        const int width = ListView_GetColumnWidth(StringGrid1, 0) - ::GetSystemMetricsForDpi(SM_CXSMICON, dpi) -
                          ::MulDiv(12, static_cast<int>(dpi), 96);
        std::wstring& shown = shownTexts_[nextShownText_++ % shownTexts_.size()];
        shown = elidedPath(StringGrid1, list_.entry(row).native(), width);
        item.item.pszText = shown.data();
    }
}

void TForm1::showRowTip(NMTTDISPINFOW& tip)
{
    const int row = rowUnderMouse();
    tipText_.clear();
    if (row >= 0) {
        const auto index = static_cast<std::size_t>(row);
        tipText_ = list_.entry(index).native();
        if (index < marks_.size() && marks_[index])
            tipText_ += L"\n" + widen(outcomeText(*marks_[index]));
    }
    tip.lpszText = tipText_.data();
}

std::size_t TForm1::currentRow() const
{
    const int focused = ListView_GetNextItem(StringGrid1, -1, LVNI_FOCUSED);
    return focused < 0 ? 0 : static_cast<std::size_t>(focused);
}

void TForm1::setCurrentRow(std::size_t row)
{
    const int index = static_cast<int>(row);
    ListView_SetItemState(StringGrid1, index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ListView_EnsureVisible(StringGrid1, index, FALSE);
}

// The grid shows the list anew, without the marks of the last run.
void TForm1::listChanged()
{
    marks_.clear();
    ListView_SetItemCountEx(StringGrid1, list_.rowCount(), LVSICF_NOSCROLL);
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
}

ConversionResult TForm1::AskSkipFile(const std::filesystem::path& file)
{
    // The time the user takes to answer is not the run's: the progress waits, out of the way.
    ::KillTimer(hwnd_, ProgressTimer);
    const bool progressShown = progress_ && progress_->visible();
    if (progressShown)
        progress_->hide();
    const int answer = ::MessageBoxW(hwnd_, widen(skipFileQuestion(file)).c_str(), widen(WarningCaption).c_str(),
                                     MB_YESNO | MB_ICONWARNING);
    if (progressShown)
        progress_->show();
    else
        ::SetTimer(hwnd_, ProgressTimer, ProgressDelay, nullptr);
    // Only No stops the run; any other way the box may close skips the file, as Yes does.
    return answer == IDNO ? ConversionResult::Stop : ConversionResult::Skip;
}

void TForm1::ShowConversionDone(const RunCounts& counts)
{
    ::KillTimer(hwnd_, ProgressTimer);
    if (progress_)
        progress_->hide();
    showMessage(hwnd_, widen(StatusCaption), widen(ConversionDoneText), widen(countsText(counts)), nullptr);
}

void TForm1::FileFinished(std::size_t index, const FileOutcome& outcome)
{
    if (index >= marks_.size())
        return;
    marks_[index] = outcome;
    ListView_RedrawItems(StringGrid1, static_cast<int>(index), static_cast<int>(index));
    if (progress_ && index + 1 < runFiles_.size())
        progress_->showFile(index + 1, runFiles_.size(), runFiles_[index + 1], 0, 0);
}

void TForm1::FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total)
{
    if (progress_ && index < runFiles_.size())
        progress_->showFile(index, runFiles_.size(), runFiles_[index], done, total);
}

} // namespace tarnivo
