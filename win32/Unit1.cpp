#include "Unit1.h"

#include "Unit2.h"
#include "centralerrorreport.h"
#include "droppedfiles.h"
#include "elidedpath.h"
#include "messagebox.h"
#include "opendialog.h"
#include "progresswindow.h"
#include "resource.h"
#include "wintext.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace tarnivo {

namespace {

// lParam: the run's std::function<void()> to call on the window's thread, made with new.
constexpr UINT WM_RUN_CALL = WM_APP + 1;

// Files waiting to be added are added a slice at a time, a timer's tick apart: a timer's message
// comes only once the window has nothing else to do, so that it paints and answers meanwhile.
constexpr UINT_PTR AddFilesTimer = 1;
constexpr std::chrono::milliseconds AddFilesSlice{100};
constexpr std::size_t AddFilesStep = 64;
// A step goes on through the files after it that lie in its last file's folder, up to this many:
// the identities of a folder's files come from one listing of it, which costs about as much for
// a few files as for thousands.
constexpr std::size_t AddFilesFolderStep = 8192;

std::size_t stepEnd(const std::vector<std::filesystem::path>& files, std::size_t first)
{
    std::size_t end = std::min(files.size(), first + AddFilesStep);
    const std::size_t most = std::min(files.size(), first + AddFilesFolderStep);
    if (end == first || end == most)
        return end;
    const std::filesystem::path folder = files[end - 1].parent_path();
    while (end < most && files[end].parent_path() == folder)
        ++end;
    return end;
}

// The grid's columns: each file, and what became of it in the last run.
enum Column { FileColumn, OutcomeColumn };

// The smallest the window may be, in dialog units: the buttons apart, and a few rows of the list
// beneath its label and header.
constexpr LONG MinimumWidth = 235;
constexpr LONG MinimumHeight = 90;

// The run relay's way to the window's thread. A call that finds the window gone is dropped.
void postCall(HWND window, std::function<void()> call)
{
    auto* posted = new std::function<void()>(std::move(call));
    if (!::PostMessageW(window, WM_RUN_CALL, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

std::unique_ptr<std::function<void()>> postedCall(LPARAM lParam)
{
    return std::unique_ptr<std::function<void()>>(reinterpret_cast<std::function<void()>*>(lParam));
}

// The mark images, in the order they are added to the image list: as in the Qt window, a tick,
// the system's information, warning and error icons, and a bar for a cancelled file.
enum MarkImage { ConvertedImage, SkippedImage, StoppedImage, FailedImage, CancelledImage };

int markImage(FileOutcome::Kind kind)
{
    switch (kind) {
    case FileOutcome::Kind::Converted:
        return ConvertedImage;
    case FileOutcome::Kind::Skipped:
        return SkippedImage;
    case FileOutcome::Kind::Stopped:
        return StoppedImage;
    case FileOutcome::Kind::Cancelled:
        return CancelledImage;
    case FileOutcome::Kind::Failed:
        break;
    }
    return FailedImage;
}

// Each filter's name and pattern, each ended by a null character; the string's own ends the whole.
std::wstring filterText()
{
    std::wstring filter;
    for (const FileFilter& choice : OpenDialogFilters)
        filter += widen(choice.name) + L'\0' + widen(choice.pattern) + L'\0';
    return filter;
}

} // namespace

TForm1::TForm1(HINSTANCE instance) : Dialog(instance)
{
    create(IDD_FORM1, nullptr, "Cannot create the main window");
}

TForm1::~TForm1()
{
    run_.reset();
    if (handle())
        ::DestroyWindow(handle());
}

void TForm1::show()
{
    ::ShowWindow(handle(), SW_SHOWNORMAL);
    ::SetForegroundWindow(handle());
}

INT_PTR TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_DIALOG_MSG(WM_INITDIALOG, &TForm1::FormCreate);
        HANDLE_DIALOG_MSG(WM_DESTROY, &TForm1::FormDestroy);
        HANDLE_DIALOG_MSG(WM_SIZE, &TForm1::WMSize);
        HANDLE_DIALOG_MSG(WM_GETMINMAXINFO, &TForm1::WMGetMinMaxInfo);
        HANDLE_DIALOG_MSG(WM_TIMER, &TForm1::WMTimer);
        HANDLE_DIALOG_MSG(WM_DROPFILES, &TForm1::WMDropFiles);
        HANDLE_DIALOG_MSG(WM_CONTEXTMENU, &TForm1::WMContextMenu);
        HANDLE_DIALOG_MSG(WM_NOTIFY, &TForm1::WMNotify);
        HANDLE_DIALOG_MSG(WM_COMMAND, &TForm1::WMCommand);
        HANDLE_DIALOG_MSG(WM_CLOSE, &TForm1::WMClose);
    case WM_DPICHANGED:
        // The dialog manager scales the window and its controls first.
        ::PostMessageW(handle(), WM_DPI_SCALED, 0, 0);
        return FALSE;
    case WM_DPI_SCALED:
        applyDpi();
        FormResize();
        return TRUE;
    case WM_RUN_CALL:
        (*postedCall(lParam))();
        return TRUE;
    case WM_SETCURSOR:
        // The message's own result: whether the cursor is set.
        return WMSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)) &&
               SetDlgMsgResult(handle(), WM_SETCURSOR, TRUE);
    }
    return FALSE;
}

BOOL TForm1::FormCreate(HWND, LPARAM)
{
    ::DragAcceptFiles(handle(), TRUE);

    OpenDialog1.title = widen(OpenDialogTitle);
    OpenDialog1.filter = filterText();
    OpenDialog1.defaultExtension = widen(OpenDialogDefaultSuffix);

    StringGrid1 = ::GetDlgItem(handle(), IDC_STRINGGRID1);
    ListView_SetExtendedListViewStyle(StringGrid1, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    for (const auto& [index, title] : {std::pair{FileColumn, L"File"}, std::pair{OutcomeColumn, L"Outcome"}}) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(title);
        ListView_InsertColumn(StringGrid1, index, &column);
    }
    createRowTips();
    applyDpi();
    listMenu_.reset(::LoadMenuW(instance(), MAKEINTRESOURCEW(IDM_LIST)));
    // The grid's client area also narrows when its scroll bar appears.
    ::SetWindowSubclass(StringGrid1, GridProc, 0, reinterpret_cast<DWORD_PTR>(this));
    ListView_SetItemCountEx(StringGrid1, list_.rowCount(), LVSICF_NOSCROLL);
    setCurrentRow(0);

    anchors_.add(StringGrid1, Anchors::Left | Anchors::Top | Anchors::Right | Anchors::Bottom);
    for (const int button : {IDC_BUTTON1, IDC_BUTTON2, IDC_BUTTON4})
        anchors_.add(::GetDlgItem(handle(), button), Anchors::Left | Anchors::Bottom);
    anchors_.add(::GetDlgItem(handle(), IDC_BUTTON3), Anchors::Right | Anchors::Bottom);
    FormResize();

    RunWindow& runWindow = *this;
    run_.emplace(runWindow, [window = handle()](std::function<void()> call) { postCall(window, std::move(call)); });
    progress_ = std::make_unique<ProgressWindow>(instance(), handle(), *run_);
    return TRUE;
}

// What the system does not scale by itself: our own fonts, icons and images, at the window's
// dots per inch.
void TForm1::applyDpi()
{
    const UINT dpi = ::GetDpiForWindow(handle());
    bigIcon_.reset(static_cast<HICON>(::LoadImageW(instance(), MAKEINTRESOURCEW(IDI_TARNIVO), IMAGE_ICON,
                                                   ::GetSystemMetricsForDpi(SM_CXICON, dpi),
                                                   ::GetSystemMetricsForDpi(SM_CYICON, dpi), 0)));
    smallIcon_.reset(static_cast<HICON>(::LoadImageW(instance(), MAKEINTRESOURCEW(IDI_TARNIVO), IMAGE_ICON,
                                                     ::GetSystemMetricsForDpi(SM_CXSMICON, dpi),
                                                     ::GetSystemMetricsForDpi(SM_CYSMICON, dpi), 0)));
    ::SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    boldFont_.reset(derivedFont(handle(), FW_BOLD, false));
    SetWindowFont(::GetDlgItem(handle(), IDC_BUTTON3), boldFont_.get(), TRUE);
    createMarkImages(dpi);
    // Wide enough for long paths; longer ones break at spaces.
    ::SendMessageW(rowTips_, TTM_SETMAXTIPWIDTH, 0, ::MulDiv(640, static_cast<int>(dpi), 96));
}

void TForm1::createMarkImages(UINT dpi)
{
    const int width = ::GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    const int height = ::GetSystemMetricsForDpi(SM_CYSMICON, dpi);
    ImageListOwner images(::ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 5, 0));
    const auto addOwn = [&](int icon) {
        const IconOwner own(static_cast<HICON>(
            ::LoadImageW(instance(), MAKEINTRESOURCEW(icon), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
        ::ImageList_AddIcon(images.get(), own.get());
    };
    addOwn(IDI_CONVERTED);
    for (const PCWSTR icon : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR}) {
        // The system's own icon, shared: not ours to destroy.
        const auto shared = static_cast<HICON>(::LoadImageW(nullptr, icon, IMAGE_ICON, width, height, LR_SHARED));
        ::ImageList_AddIcon(images.get(), shared);
    }
    addOwn(IDI_CANCELLED);
    // The grid lets go of the old images before they are destroyed.
    ListView_SetImageList(StringGrid1, images.get(), LVSIL_SMALL);
    markImages_ = std::move(images);
}

// One tip for the whole grid, whose text is the row under the mouse: the full path, and the row's
// outcome beneath it. Asked for each time the tip shows, so that no length limits it.
void TForm1::createRowTips()
{
    rowTips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle(), nullptr,
                                 instance(), nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle();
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
    ::DragAcceptFiles(handle(), FALSE);
    ::RemoveWindowSubclass(StringGrid1, GridProc, 0);
    // The run's calls not yet made are not made.
    MSG pending;
    while (::PeekMessageW(&pending, handle(), WM_RUN_CALL, WM_RUN_CALL, PM_REMOVE))
        postedCall(pending.lParam);
    ::PostQuitMessage(0);
}

// The outcome takes a third of the grid, the path the rest. Every row is drawn anew when a column's
// width changes: only the newly shown part would be otherwise, beside the old cut of the path.
void TForm1::FormResize()
{
    RECT client{};
    ::GetClientRect(StringGrid1, &client);
    const int outcome = client.right * 3 / 10;
    const int file = std::max(0, static_cast<int>(client.right) - outcome - 1);
    if (ListView_GetColumnWidth(StringGrid1, FileColumn) == file &&
        ListView_GetColumnWidth(StringGrid1, OutcomeColumn) == outcome)
        return;
    ListView_SetColumnWidth(StringGrid1, FileColumn, file);
    ListView_SetColumnWidth(StringGrid1, OutcomeColumn, outcome);
    ::InvalidateRect(StringGrid1, nullptr, TRUE);
}

void TForm1::WMSize(UINT, int, int)
{
    anchors_.apply(handle());
    FormResize();
}

void TForm1::WMGetMinMaxInfo(MINMAXINFO* limits)
{
    RECT least{0, 0, MinimumWidth, MinimumHeight};
    ::MapDialogRect(handle(), &least);
    ::AdjustWindowRectExForDpi(&least, static_cast<DWORD>(::GetWindowLongPtrW(handle(), GWL_STYLE)), FALSE,
                               static_cast<DWORD>(::GetWindowLongPtrW(handle(), GWL_EXSTYLE)),
                               ::GetDpiForWindow(handle()));
    limits->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
}

// While files wait to be added, the cursor over the window says that it is busy and still answers.
BOOL TForm1::WMSetCursor(HWND, UINT hitTest, UINT)
{
    if (!adding() || hitTest != HTCLIENT)
        return FALSE;
    ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
    return TRUE;
}

void TForm1::WMTimer(UINT id)
{
    if (id == AddFilesTimer)
        addSomeFiles();
}

LRESULT CALLBACK TForm1::GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form)
{
    auto* self = reinterpret_cast<TForm1*>(form);
    const bool painting = self->gridPainting_;
    self->gridPainting_ = painting || message == WM_PAINT || message == WM_PRINTCLIENT;
    const LRESULT result = ::DefSubclassProc(grid, message, wParam, lParam);
    self->gridPainting_ = painting;
    if (message == WM_SIZE)
        reportErrors(self->handle(), [self] { self->FormResize(); });
    // Another row under the mouse: its own tip, after the usual pause.
    if (message == WM_MOUSEMOVE && self->rowUnderMouse() != self->tipRow_) {
        self->tipRow_ = self->rowUnderMouse();
        ::SendMessageW(self->rowTips_, TTM_POP, 0, 0);
    }
    return result;
}

void TForm1::WMCommand(int id, HWND, UINT)
{
    switch (id) {
    case IDC_BUTTON1:
        Button1Click();
        break;
    case IDC_BUTTON2:
    case IDM_REMOVE:
        Button2Click();
        break;
    case IDC_BUTTON3:
        Button3Click();
        break;
    case IDC_BUTTON4:
        Button4Click();
        break;
    case IDM_REMOVE_ALL:
        RemoveAll();
        break;
    }
    // Anything else, Escape's IDCANCEL among them, leaves the main window as it is.
}

void TForm1::AddFile(const std::filesystem::path& file)
{
    if (!list_.add(file))
        return;
    listChanged();
    FormResize();
}

void TForm1::addFiles(std::vector<std::filesystem::path> files)
{
    if (files.empty() || list_.running())
        return;
    const bool started = !adding();
    waiting_.insert(waiting_.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    if (started)
        addSomeFiles();
}

// The files that fit in a slice of time; the timer brings the next slice while some still wait.
void TForm1::addSomeFiles()
{
    const auto end = std::chrono::steady_clock::now() + AddFilesSlice;
    std::size_t added = 0;
    // A name the list cannot take ends the slice with an error; it is not tried again, and the
    // window goes on with the files after it.
    std::exception_ptr failure;
    try {
        while (adding() && std::chrono::steady_clock::now() < end) {
            const std::size_t first = nextWaiting_;
            nextWaiting_ = stepEnd(waiting_, first);
            added += list_.add(std::span(waiting_).subspan(first, nextWaiting_ - first));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!adding())
        stopAdding();
    else
        ::SetTimer(handle(), AddFilesTimer, USER_TIMER_MINIMUM, nullptr);
    enableCommands();
    showCursor();
    if (added != 0 || failure) {
        listChanged();
        FormResize();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TForm1::stopAdding()
{
    waiting_.clear();
    nextWaiting_ = 0;
    ::KillTimer(handle(), AddFilesTimer);
}

// The cursor as it now belongs over the window, without waiting for the mouse to move.
void TForm1::showCursor()
{
    POINT point{};
    ::GetCursorPos(&point);
    const HWND under = ::WindowFromPoint(point);
    if (under == handle() || ::IsChild(handle(), under))
        ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void TForm1::Button1Click()
{
    if (!list_.running())
        addFiles(OpenDialog1.Execute(handle()));
}

void TForm1::Button2Click()
{
    const std::size_t current = list_.remove(currentRow());
    listChanged();
    setCurrentRow(current);
    FormResize();
}

void TForm1::RemoveAll()
{
    stopAdding(); // the files of a drop not yet listed go too
    enableCommands();
    showCursor();
    list_.clear();
    listChanged();
    setCurrentRow(0);
    FormResize();
}

void TForm1::Button3Click()
{
    if (adding())
        return;
    std::vector<std::filesystem::path> files = list_.startRun();
    if (files.empty())
        return;
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
    enableCommands();
    // A drop is refused while the run goes on, and the pointer shows it where the drag starts.
    ::DragAcceptFiles(handle(), FALSE);
    run_->start(std::move(files));
    progress_->follow();
}

void TForm1::RunEnded(std::exception_ptr error)
{
    progress_->stopFollowing();
    list_.endRun();
    ::DragAcceptFiles(handle(), TRUE);
    enableCommands();
    // The files the run did not reach say so.
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
    if (error)
        reportErrors(handle(), [&] { std::rethrow_exception(error); });
    if (closeWhenRunEnds_)
        ::DestroyWindow(handle());
}

// Nothing changes the list during a run; Convert waits until every file dropped or chosen is listed.
void TForm1::enableCommands()
{
    const bool idle = !list_.running();
    ::EnableWindow(::GetDlgItem(handle(), IDC_BUTTON1), idle);
    ::EnableWindow(::GetDlgItem(handle(), IDC_BUTTON2), idle);
    ::EnableWindow(::GetDlgItem(handle(), IDC_BUTTON3), idle && !adding());
}

// Closing during a run cancels it; the window closes once the file being converted is left as
// it was.
void TForm1::WMClose()
{
    if (!run_->running()) {
        ::DestroyWindow(handle());
        return;
    }
    closeWhenRunEnds_ = true;
    run_->cancel();
}

void TForm1::Button4Click()
{
    if (aboutWindow_)
        aboutWindow_->ShowModal(handle());
}

void TForm1::WMDropFiles(HDROP drop)
{
    const DropOwner owned(drop);
    addFiles(droppedFiles(drop));
}

void TForm1::WMContextMenu(HWND window, UINT x, UINT y)
{
    if (window != StringGrid1)
        return;
    POINT point{static_cast<short>(x), static_cast<short>(y)};
    // From the keyboard: at the current row.
    if (point.x == -1 && point.y == -1) {
        RECT row{};
        ListView_GetItemRect(StringGrid1, static_cast<int>(currentRow()), &row, LVIR_LABEL);
        point = {row.left, row.bottom};
        ::ClientToScreen(StringGrid1, &point);
    }
    const HMENU menu = ::GetSubMenu(listMenu_.get(), 0);
    const UINT enabled = list_.running() || list_.empty() ? MF_GRAYED : MF_ENABLED;
    ::EnableMenuItem(menu, IDM_REMOVE, MF_BYCOMMAND | enabled);
    ::EnableMenuItem(menu, IDM_REMOVE_ALL, MF_BYCOMMAND | enabled);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, handle(), nullptr);
}

LRESULT TForm1::WMNotify(int, NMHDR* notification)
{
    if (notification->hwndFrom == rowTips_ && notification->code == TTN_GETDISPINFOW)
        showRowTip(*reinterpret_cast<NMTTDISPINFOW*>(notification));
    if (notification->hwndFrom != StringGrid1)
        return 0;
    switch (notification->code) {
    case LVN_GETDISPINFOW:
        showRowText(*reinterpret_cast<NMLVDISPINFOW*>(notification));
        break;
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(notification)->wVKey == VK_DELETE)
            Button2Click();
        break;
    }
    return 0;
}

// The grid keeps no rows of its own: it asks for each as it draws it, and for whoever else asks.
// A row's text is its whole path, and its outcome in words beside it; only as the grid draws the
// path is it cut to its column.
void TForm1::showRowText(NMLVDISPINFOW& item)
{
    const auto row = static_cast<std::size_t>(item.item.iItem);
    if ((item.item.mask & LVIF_IMAGE) && item.item.iSubItem == FileColumn) {
        const std::optional<FileOutcome::Kind> mark = list_.mark(row);
        item.item.iImage = mark ? markImage(*mark) : I_IMAGENONE;
    }
    if (!(item.item.mask & LVIF_TEXT))
        return;
    std::wstring& shown = shownTexts_[nextShownText_++ % shownTexts_.size()];
    if (item.item.iSubItem == OutcomeColumn) {
        shown = widen(list_.outcomeText(row));
    } else if (gridPainting_) {
        // The space left beside the mark, less the grid's own margins.
        const UINT dpi = ::GetDpiForWindow(StringGrid1);
        const int width = ListView_GetColumnWidth(StringGrid1, FileColumn) -
                          ::GetSystemMetricsForDpi(SM_CXSMICON, dpi) - ::MulDiv(12, static_cast<int>(dpi), 96);
        shown = elidedPath(StringGrid1, list_.entry(row).native(), width);
    } else {
        shown = list_.entry(row).native();
    }
    item.item.pszText = shown.data();
}

void TForm1::showRowTip(NMTTDISPINFOW& tip)
{
    const int row = rowUnderMouse();
    std::string text;
    if (row >= 0)
        text = list_.tipText(static_cast<std::size_t>(row));
    tipText_ = widen(text);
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

// The grid shows the list anew: as many rows as it has, each read when drawn. A tip that shows a
// row goes, as the row may be another now.
void TForm1::listChanged()
{
    ListView_SetItemCountEx(StringGrid1, list_.rowCount(), LVSICF_NOSCROLL);
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
    ::SendMessageW(rowTips_, TTM_POP, 0, 0);
    tipRow_ = -1;
}

ConversionResult TForm1::AskSkipFile(const std::filesystem::path& file)
{
    progress_->hide(); // until the answer: the question stands alone over the window
    const int answer = ::MessageBoxW(handle(), widen(skipFileQuestion(file)).c_str(), widen(WarningCaption).c_str(),
                                     MB_YESNO | MB_ICONWARNING);
    // Only No stops the run; any other way the box may close skips the file, as Yes does.
    return answer == IDNO ? ConversionResult::Stop : ConversionResult::Skip;
}

void TForm1::ShowConversionDone(const RunCounts& counts)
{
    progress_->stopFollowing();
    showMessage(handle(), widen(StatusCaption), widen(ConversionDoneText), widen(countsText(counts)), nullptr);
}

void TForm1::FilesFinished(std::span<const FinishedFile> finished)
{
    if (finished.empty())
        return;
    for (const FinishedFile& file : finished)
        list_.finish(file.index, file.outcome);
    ListView_RedrawItems(StringGrid1, static_cast<int>(finished.front().index), static_cast<int>(finished.back().index));
}

} // namespace tarnivo
