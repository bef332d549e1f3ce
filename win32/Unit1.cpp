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

namespace tarnivo {

namespace {

// lParam: the run's std::function<void()> to call on the window's thread, made with new.
constexpr UINT WM_RUN_CALL = WM_APP + 1;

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
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    ListView_InsertColumn(StringGrid1, 0, &column);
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

void TForm1::FormResize()
{
    RECT client{};
    ::GetClientRect(StringGrid1, &client);
    ListView_SetColumnWidth(StringGrid1, 0, client.right - 1);
}

void TForm1::WMSize(UINT, int, int)
{
    anchors_.apply(handle());
    FormResize();
}

LRESULT CALLBACK TForm1::GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form)
{
    const LRESULT result = ::DefSubclassProc(grid, message, wParam, lParam);
    auto* self = reinterpret_cast<TForm1*>(form);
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
    addFiles({file});
}

void TForm1::addFiles(const std::vector<std::filesystem::path>& files)
{
    if (list_.add(files) == 0)
        return;
    listChanged();
    FormResize();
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
    list_.clear();
    listChanged();
    setCurrentRow(0);
    FormResize();
}

void TForm1::Button3Click()
{
    std::vector<std::filesystem::path> files = list_.startRun();
    if (files.empty())
        return;
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
    enableCommands(false);
    run_->start(std::move(files));
    progress_->follow();
}

void TForm1::RunEnded(std::exception_ptr error)
{
    progress_->stopFollowing();
    list_.endRun();
    enableCommands(true);
    if (error)
        reportErrors(handle(), [&] { std::rethrow_exception(error); });
    if (closeWhenRunEnds_)
        ::DestroyWindow(handle());
}

void TForm1::enableCommands(bool enabled)
{
    for (const int command : {IDC_BUTTON1, IDC_BUTTON2, IDC_BUTTON3})
        ::EnableWindow(::GetDlgItem(handle(), command), enabled);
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
    if (!list_.running())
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

// The grid keeps no rows of its own: it asks for each as it draws it.
void TForm1::showRowText(NMLVDISPINFOW& item)
{
    const auto row = static_cast<std::size_t>(item.item.iItem);
    if (item.item.mask & LVIF_IMAGE) {
        const std::optional<FileOutcome::Kind> mark = list_.mark(row);
        item.item.iImage = mark ? markImage(*mark) : I_IMAGENONE;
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
    tipText_ = row >= 0 ? widen(list_.tipText(static_cast<std::size_t>(row))) : std::wstring();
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

// The grid shows the list anew: as many rows as it has, each read when drawn.
void TForm1::listChanged()
{
    ListView_SetItemCountEx(StringGrid1, list_.rowCount(), LVSICF_NOSCROLL);
    ::InvalidateRect(StringGrid1, nullptr, FALSE);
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
