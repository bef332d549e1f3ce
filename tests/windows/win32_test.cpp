// What the Win32 window adds that can go wrong without a screen: reading dropped names of any
// length, reading the Open dialog's result for one file and for several, and what the main window
// keeps and shows of its own.
#include "Unit1.h"
#include "droppedfiles.h"
#include "elidedpath.h"
#include "handles.h"
#include "messagebox.h"
#include "openfiledialog.h"
#include "resource.h"
#include "shelldrop.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarnivo::test {
namespace {

using test::operator<<;

std::wstring deepPath(std::size_t length)
{
    std::wstring path = L"C:\\edits";
    while (path.size() + 20 < length)
        path += L"\\a folder of edits";
    return path + L"\\final cut.txt";
}

TEST(DroppedFiles, AreReadWholeHoweverLongTheirNames)
{
    const std::vector<std::wstring> names{L"C:\\edits\\take 1.txt", deepPath(300), deepPath(1200), deepPath(32000),
                                          L"C:\\\u7de8\u96c6\\\u0160ablona.txt", L"C:\\edits\\a folder"};
    ASSERT_GT(names[3].size(), 31000u);
    const DropOwner drop(makeDrop(names));

    const std::vector<std::filesystem::path> files = droppedFiles(drop.get());

    ASSERT_EQ(files.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(files[i].native(), names[i]) << "name " << i;
}

struct DialogResult {
    const char* name;
    std::wstring buffer; // as the dialog leaves it, with whatever followed in the buffer
    std::vector<std::wstring> files;
};

class ChosenFiles : public testing::TestWithParam<DialogResult> {};

TEST_P(ChosenFiles, AreTheFullPathsInTheDialogsOrder)
{
    std::vector<std::wstring> files;
    for (const std::filesystem::path& file : chosenFiles(GetParam().buffer))
        files.push_back(file.native());
    EXPECT_EQ(files, GetParam().files);
}

using namespace std::string_literals;

const DialogResult DialogResults[] = {
    {"OneFile", L"C:\\edits\\take 1.txt\0\0"s, {L"C:\\edits\\take 1.txt"}},
    {"OneFileWithTheRestOfTheBufferAfterIt", L"C:\\edits\\b.txt\0\0C:\\old\\longer name.txt\0\0"s,
     {L"C:\\edits\\b.txt"}},
    {"SeveralFilesInAFolder", L"C:\\edits\0c.txt\0a.txt\0b.txt\0\0"s,
     {L"C:\\edits\\c.txt", L"C:\\edits\\a.txt", L"C:\\edits\\b.txt"}},
    {"SeveralFilesAtTheRootOfADrive", L"D:\\\0a.txt\0b.txt\0\0"s, {L"D:\\a.txt", L"D:\\b.txt"}},
    {"SeveralFilesInADeepFolder", deepPath(400) + L'\0' + L"a.txt" + L'\0' + L"b.txt" + L'\0' + L'\0',
     {deepPath(400) + L"\\a.txt", deepPath(400) + L"\\b.txt"}},
    {"NamesWithSpacesAndLettersOfAnyScript", L"C:\\\u7de8\u96c6\0take 1.txt\0\u0160ablona.txt\0\0"s,
     {L"C:\\\u7de8\u96c6\\take 1.txt", L"C:\\\u7de8\u96c6\\\u0160ablona.txt"}},
    {"Nothing", L"\0\0"s, {}},
};

INSTANTIATE_TEST_SUITE_P(OpenDialog, ChosenFiles, testing::ValuesIn(DialogResults), ByName());

struct ElidedCase {
    const char* name;
    std::wstring path;
    std::wstring start, end; // what must stay of the path
};

class ElidedPath : public testing::TestWithParam<ElidedCase> {};

// A row shows its path within the column's width, cut from its start so that the file's name and
// the folders nearest to it stay, and two reels' files of one name never look the same.
TEST_P(ElidedPath, KeepsTheFileNameAndTheNearestFoldersWithinTheWidth)
{
    constexpr int Width = 300;
    const HWND label = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, Width, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);

    const std::wstring shown = elidedPath(label, GetParam().path, Width);

    const WindowDC dc(label);
    const Selection font(dc.get(), ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc.get(), shown.c_str(), static_cast<int>(shown.size()), &size);
    EXPECT_LE(size.cx, Width) << shown;
    EXPECT_TRUE(shown.starts_with(GetParam().start)) << shown;
    EXPECT_TRUE(shown.ends_with(GetParam().end)) << shown;
    ::DestroyWindow(label);
}

const ElidedCase ElidedCases[] = {
    {"ShortPathWhole", L"C:\\edits\\take 1.txt", L"C:\\edits\\take 1.txt", L"C:\\edits\\take 1.txt"},
    {"DeepFolderCutBeforeTheName", deepPath(400), L"...\\", L"\\final cut.txt"},
    {"FirstReel", L"C:\\Users\\editor\\Videos\\Projects 2026\\Edits\\Harbour reel 1\\scene 4\\edit v1.txt",
     L"...\\", L"\\Harbour reel 1\\scene 4\\edit v1.txt"},
    {"SecondReel", L"C:\\Users\\editor\\Videos\\Projects 2026\\Edits\\Harbour reel 2\\scene 4\\edit v1.txt",
     L"...\\", L"\\Harbour reel 2\\scene 4\\edit v1.txt"},
    {"LongNameKeepsItsEnd",
     L"C:\\edits\\interview with the mayor of the village by the river, second camera, close-up, take 2.txt",
     L"...", L"take 2.txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ElidedPath, testing::ValuesIn(ElidedCases), ByName());

// A box's text is shown whole: each run of text without a space is broken, after a folder's name
// where it has one, into lines the box does not cut.
TEST(MessageBoxes, BreakLongPathsAfterTheirFolders)
{
    const std::wstring deep = L"Cannot open file " + deepPath(400) + L".";
    const std::wstring noFolders = L"Cannot open file " + std::wstring(130, L'x') + L".txt: gone";
    for (const std::wstring& text : {deep, noFolders, std::wstring(L"Cannot open file C:\\edits\\take 1.txt.")}) {
        const std::wstring wrapped = wrappedAtFolders(text);
        std::wstring joined;
        for (const wchar_t c : wrapped)
            joined += c == L'\n' ? L"" : std::wstring(1, c);
        EXPECT_EQ(joined, text);
        std::size_t run = 0;
        for (std::size_t at = 0; at < wrapped.size(); ++at) {
            run = wrapped[at] == L' ' || wrapped[at] == L'\n' ? 0 : run + 1;
            EXPECT_LE(run, LongestUnbrokenRun) << "at " << at;
            if (wrapped[at] == L'\n' && text == deep) {
                EXPECT_EQ(wrapped[at - 1], L'\\') << "a line of the deep path ends inside a folder's name";
            }
        }
    }
    EXPECT_EQ(wrappedAtFolders(L"Cannot open file C:\\edits\\take 1.txt."), L"Cannot open file C:\\edits\\take 1.txt.");
}

void initCommonControls()
{
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
}

// Destroys the window and takes back the quit message that its end posts.
void destroy(TForm1& form)
{
    ::DestroyWindow(form.handle());
    MSG quit;
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// What a row says to whoever asks the grid, as assistive technology and other programs ask it:
// the whole path, however narrow its column, and the outcome in words.
std::wstring rowText(HWND grid, int row, int column)
{
    std::wstring text(32768, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    text.resize(static_cast<std::size_t>(::SendMessageW(grid, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item))));
    return text;
}

bool acceptsDrops(HWND window)
{
    return ::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES;
}

void dispatchUntil(const std::function<bool()>& done)
{
    MSG message;
    while (!done() && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
}

// A cancelled file has a mark of its own, not the one of a file where the run stopped: the image
// after those of a converted, a skipped, a stopped and a failed file; the file after it was not
// reached. The grid tells both in words, beside each whole path, and takes no drop meanwhile.
TEST(MainWindow, MarksACancelledFileAndTheFilesAfterItInWords)
{
    initCommonControls();
    TempFolder folder;
    std::string content = edl4({"1;    0;    AUDIO"});
    while (content.size() < (64 << 20))
        content += std::string(254, '7') + "\r\n";
    const auto large = folder.file("large.txt", content);
    const auto next = folder.file(std::string(200, 'n') + ".txt", edl4({"1;    0;    AUDIO"}));
    TForm1 form(::GetModuleHandleW(nullptr));
    form.AddFile(large);
    form.AddFile(next);
    const HWND grid = ::GetDlgItem(form.handle(), IDC_STRINGGRID1);

    ::SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON3, BN_CLICKED), 0);
    EXPECT_FALSE(acceptsDrops(form.handle())) << "a drop is taken during the run";
    const HWND progress = ::FindWindowW(L"#32770", L"Converting");
    ASSERT_NE(progress, nullptr);
    ::SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    const HWND add = ::GetDlgItem(form.handle(), IDC_BUTTON1);
    dispatchUntil([&] { return ::IsWindowEnabled(add); });

    LVITEMW row{};
    row.mask = LVIF_IMAGE;
    ASSERT_TRUE(ListView_GetItem(grid, &row));
    EXPECT_EQ(row.iImage, 4);
    EXPECT_TRUE(readBytes(large) == content);
    EXPECT_EQ(rowText(grid, 0, 0), large.native());
    EXPECT_EQ(rowText(grid, 1, 0), next.native());
    EXPECT_EQ(rowText(grid, 0, 1), L"Cancelled: left as it was");
    EXPECT_EQ(rowText(grid, 1, 1), L"Not reached: the run ended before this file");
    EXPECT_TRUE(acceptsDrops(form.handle()));
    destroy(form);
}

// The grid is named by the label before it, which assistive technology reads as its name, and its
// columns by their headers.
TEST(MainWindow, NamesTheGridAndItsColumns)
{
    initCommonControls();
    TForm1 form(::GetModuleHandleW(nullptr));
    const HWND grid = ::GetDlgItem(form.handle(), IDC_STRINGGRID1);
    const HWND label = ::GetWindow(grid, GW_HWNDPREV);
    wchar_t text[64] = {};
    ::GetWindowTextW(label, text, 64);
    EXPECT_EQ(std::wstring(text), L"&Files to convert:");
    EXPECT_FALSE(::GetWindowLongPtrW(grid, GWL_STYLE) & LVS_NOCOLUMNHEADER);
    std::vector<std::wstring> headers;
    for (int index = 0; index < 2; ++index) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(ListView_GetColumn(grid, index, &column));
        headers.push_back(text);
    }
    EXPECT_EQ(headers, (std::vector<std::wstring>{L"File", L"Outcome"}));
    destroy(form);
}

// A drop of several files of one folder, whose identities come from one listing of the folder: the
// window lists each file once, under the first name it was dropped by, as opening each would tell.
struct DropCase {
    const char* name;
    // In the test's folder, which holds edit.txt, its second name "second name.txt", link.txt (a
    // link to it), other.txt, and "sub\third name.txt" (a third name of edit.txt, alone in its folder).
    std::vector<std::wstring> dropped;
    std::vector<std::wstring> listed;
    const wchar_t* caseTwin = nullptr; // made beside edit.txt, where names may differ only in case
};

class DroppedNames : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedNames, AreListedOncePerFile)
{
    const DropCase& drop = GetParam();
    initCommonControls();
    TempFolder folder;
    const auto edit = folder.file("edit.txt", "edit");
    folder.file("other.txt", "other");
    std::filesystem::create_hard_link(edit, folder.path() / "second name.txt");
    std::filesystem::create_directory(folder.path() / "sub");
    std::filesystem::create_hard_link(edit, folder.path() / "sub" / "third name.txt");
    if (drop.caseTwin && !makeCaseTwin(folder.path() / drop.caseTwin, "twin"))
        GTEST_SKIP() << "no two names here differ only in letter case";
    createSymlink(edit, folder.path() / "link.txt");
    std::vector<std::wstring> names;
    for (const std::wstring& name : drop.dropped)
        names.push_back((folder.path() / name).native());
    TForm1 form(::GetModuleHandleW(nullptr));
    const HWND grid = ::GetDlgItem(form.handle(), IDC_STRINGGRID1);
    const HWND convert = ::GetDlgItem(form.handle(), IDC_BUTTON3);

    ::SendMessageW(form.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(names)), 0);
    dispatchUntil([&] { return ::IsWindowEnabled(convert); });

    std::vector<std::wstring> listed;
    for (int row = 0; row < ListView_GetItemCount(grid); ++row)
        listed.push_back(std::filesystem::path(rowText(grid, row, 0)).lexically_relative(folder.path()).native());
    EXPECT_EQ(listed, drop.listed);
    destroy(form);
    removeSymlink(folder.path() / "link.txt");
}

const DropCase DropCases[] = {
    {"TwoNamesOfOneFile", {L"second name.txt", L"other.txt", L"edit.txt"}, {L"second name.txt", L"other.txt"}},
    // The listing's identity is the one that opening the file gives.
    {"ANameInAnotherFolder", {L"edit.txt", L"other.txt", L"sub\\third name.txt"}, {L"edit.txt", L"other.txt"}},
    {"ANameInAnotherFolderFirst", {L"sub\\third name.txt", L"other.txt", L"edit.txt"}, {L"sub\\third name.txt", L"other.txt"}},
    {"OneFileInOtherLetterCase", {L"EDIT.TXT", L"other.txt", L"edit.txt", L"Other.Txt"}, {L"EDIT.TXT", L"other.txt"}},
    {"ALinkAndItsTarget", {L"link.txt", L"other.txt", L"edit.txt"}, {L"link.txt", L"other.txt"}},
    {"NamesThatLeadToNoFile", {L"gone.txt", L"other.txt", L"GONE.TXT", L"gone.txt", L"sub\\gone.txt"},
     {L"gone.txt", L"other.txt", L"sub\\gone.txt"}},
    // Each name is its own file's; a name alike but for letter case is one of theirs.
    {"TwoFilesWhoseNamesDifferOnlyInLetterCase",
     {L"EDIT.TXT", L"edit.txt", L"Edit.txt", L"second name.txt", L"other.txt"},
     {L"EDIT.TXT", L"edit.txt", L"other.txt"}, L"EDIT.TXT"},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, DroppedNames, testing::ValuesIn(DropCases), ByName());

// The names of a drop of 20,000 files, as a project folder gives them.
std::vector<std::wstring> bigDrop()
{
    std::vector<std::wstring> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back(L"C:\\no such folder\\take " + std::to_wstring(i) + L".txt");
    return names;
}

// Many dropped files are listed a slice at a time, the window answering between slices; Convert
// waits until every one is listed, in the drop's order.
TEST(MainWindow, ListsABigDropWhileAnswering)
{
    initCommonControls();
    const std::vector<std::wstring> names = bigDrop();
    TForm1 form(::GetModuleHandleW(nullptr));
    const HWND grid = ::GetDlgItem(form.handle(), IDC_STRINGGRID1);
    const HWND convert = ::GetDlgItem(form.handle(), IDC_BUTTON3);

    ::SendMessageW(form.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(names)), 0);
    EXPECT_LT(ListView_GetItemCount(grid), 20000) << "the drop was listed before the window answered";
    EXPECT_FALSE(::IsWindowEnabled(convert));
    dispatchUntil([&] { return ListView_GetItemCount(grid) == 20000 && ::IsWindowEnabled(convert); });

    EXPECT_EQ(rowText(grid, 0, 0), names.front());
    EXPECT_EQ(rowText(grid, 12345, 0), names[12345]);
    EXPECT_EQ(rowText(grid, 19999, 0), names.back());
    destroy(form);
}

// Remove all during a big drop takes the files not yet listed too: none of them comes back.
TEST(MainWindow, RemoveAllDuringABigDropTakesWhatIsStillToCome)
{
    initCommonControls();
    const std::vector<std::wstring> names = bigDrop();
    TForm1 form(::GetModuleHandleW(nullptr));
    const HWND grid = ::GetDlgItem(form.handle(), IDC_STRINGGRID1);
    const HWND convert = ::GetDlgItem(form.handle(), IDC_BUTTON3);

    ::SendMessageW(form.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(names)), 0);
    ASSERT_FALSE(::IsWindowEnabled(convert)) << "the whole drop was listed at once";
    ::SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(IDM_REMOVE_ALL, 0), 0);
    // Half a second of the window's messages, a timer of the test's own waking it meanwhile.
    const UINT_PTR wakeUp = ::SetTimer(nullptr, 0, 50, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    dispatchUntil([&] { return std::chrono::steady_clock::now() > until; });
    ::KillTimer(nullptr, wakeUp);

    EXPECT_EQ(ListView_GetItemCount(grid), 1); // the empty list's one empty row
    EXPECT_EQ(rowText(grid, 0, 0), L"");
    EXPECT_TRUE(::IsWindowEnabled(convert));
    destroy(form);
}

// However small it is made, the window keeps its buttons apart and a few rows of its list.
TEST(MainWindow, KeepsItsButtonsApartAndSomeRowsAtItsSmallest)
{
    initCommonControls();
    TForm1 form(::GetModuleHandleW(nullptr));
    form.show();
    ::SetWindowPos(form.handle(), nullptr, 0, 0, 150, 60, SWP_NOMOVE | SWP_NOZORDER);
    const RECT about = childRect(::GetDlgItem(form.handle(), IDC_BUTTON4));
    const RECT convert = childRect(::GetDlgItem(form.handle(), IDC_BUTTON3));
    const HWND grid = ::GetDlgItem(form.handle(), IDC_STRINGGRID1);
    RECT rows{};
    ::GetClientRect(grid, &rows);
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    ListView_GetItemRect(grid, 0, &row, LVIR_BOUNDS);

    EXPECT_GT(convert.left, about.right);
    EXPECT_GE(rows.bottom - row.top, 3 * (row.bottom - row.top)) << "fewer than three rows show";
    destroy(form);
}

// What the screen shows of a window: its pixels, read back from the display.
std::vector<COLORREF> pixelsOf(HWND window)
{
    RECT place{};
    ::GetWindowRect(window, &place);
    const int width = place.right - place.left, height = place.bottom - place.top;
    const HDC screen = ::GetDC(nullptr);
    const Owned<HDC, ::DeleteDC> memory(::CreateCompatibleDC(screen));
    const Owned<HBITMAP, ::DeleteObject> bitmap(::CreateCompatibleBitmap(screen, width, height));
    {
        const Selection selected(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<COLORREF> pixels(static_cast<std::size_t>(width * height));
    ::GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

void settle()
{
    MSG message;
    for (int round = 0; round < 20; ++round) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
        ::Sleep(10);
    }
}

// Narrowed and widened again, the window shows what it draws afresh: every row cut to its column
// as it is now, every button whole.
TEST(MainWindow, ShowsEveryRowAndButtonRightAfterResizing)
{
    initCommonControls();
    TForm1 form(::GetModuleHandleW(nullptr));
    for (int i = 0; i < 8; ++i)
        form.AddFile(deepPath(300 + 20 * i));
    form.show();
    for (const int width : {760, 420, 700, 480, 640}) {
        ::SetWindowPos(form.handle(), HWND_TOP, 10, 10, width, 300, SWP_NOZORDER);
        settle();
    }
    const std::vector<COLORREF> shown = pixelsOf(form.handle());
    ::RedrawWindow(form.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    settle();

    EXPECT_TRUE(shown == pixelsOf(form.handle())) << "the window shows other pixels than it draws afresh";
    destroy(form);
}

// The window destroys the row marks' images itself, when it is done with them: the grid must
// leave them alone, or they are destroyed twice.
TEST(MainWindow, OwnsItsRowMarksImagesAlone)
{
    initCommonControls();
    TForm1 form(::GetModuleHandleW(nullptr));
    const HIMAGELIST marks = ListView_GetImageList(::GetDlgItem(form.handle(), IDC_STRINGGRID1), LVSIL_SMALL);
    const int images = ::ImageList_GetImageCount(marks);
    ASSERT_GT(images, 0);

    destroy(form);

    EXPECT_EQ(::ImageList_GetImageCount(marks), images);
}

} // namespace
} // namespace tarnivo::test
