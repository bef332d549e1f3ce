// What the Win32 window adds that can go wrong without a screen: reading dropped names of any
// length, reading the Open dialog's result for one file and for several, and what the main window
// keeps and shows of its own.
#include "Unit1.h"
#include "droppedfiles.h"
#include "elidedpath.h"
#include "handles.h"
#include "openfiledialog.h"
#include "resource.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarnivo::test {
namespace {

using test::operator<<;

// A drop as the shell hands it over: the names in wide characters, each ended by a null
// character, the whole by another.
HDROP makeDrop(const std::vector<std::wstring>& names)
{
    std::wstring list;
    for (const std::wstring& name : names)
        list += name + L'\0';
    list += L'\0';
    const std::size_t size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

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

// A row shows its path within the column's width, its start and end kept, so that two files of
// one folder never look the same.
TEST_P(ElidedPath, KeepsTheStartAndTheFileNamesEndWithinTheWidth)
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
    {"DeepFolderCutBeforeTheName", deepPath(400), L"C:\\", L"\\final cut.txt"},
    {"LongNameCutInItsMiddle",
     L"C:\\edits\\interview with the mayor of the village by the river, second camera, close-up, take 2.txt",
     L"C:\\", L"take 2.txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ElidedPath, testing::ValuesIn(ElidedCases), ByName());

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

// A cancelled file has a mark of its own, not the one of a file where the run stopped: the image
// after those of a converted, a skipped, a stopped and a failed file.
TEST(MainWindow, MarksACancelledFileAsSuch)
{
    initCommonControls();
    TempFolder folder;
    std::string content = edl4({"1;    0;    AUDIO"});
    while (content.size() < (64 << 20))
        content += std::string(254, '7') + "\r\n";
    const auto large = folder.file("large.txt", content);
    TForm1 form(::GetModuleHandleW(nullptr));
    form.AddFile(large);

    ::SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON3, BN_CLICKED), 0);
    const HWND progress = ::FindWindowW(L"#32770", L"Converting");
    ASSERT_NE(progress, nullptr);
    ::SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    const HWND add = ::GetDlgItem(form.handle(), IDC_BUTTON1);
    MSG message;
    while (!::IsWindowEnabled(add) && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);

    LVITEMW row{};
    row.mask = LVIF_IMAGE;
    ASSERT_TRUE(ListView_GetItem(::GetDlgItem(form.handle(), IDC_STRINGGRID1), &row));
    EXPECT_EQ(row.iImage, 4);
    EXPECT_TRUE(readBytes(large) == content);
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
