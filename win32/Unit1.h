#pragma once

#include "anchors.h"
#include "dialogs.h"
#include "filelist.h"
#include "handles.h"
#include "openfiledialog.h"
#include "runrelay.h"

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class ProgressWindow;
class TForm2;

// The main window: the list of files to convert, shown by its grid, and the commands to add,
// remove and convert them. A run goes on a worker thread while the window answers its questions
// and marks each row with what became of its file; the list cannot change until the run has
// ended.
class TForm1 : public Dialog, private RunWindow {
public:
    explicit TForm1(HINSTANCE instance);
    ~TForm1() override;

    void show();

    // Adds a file at the end of the list, unless the same file is listed already.
    void AddFile(const std::filesystem::path& file);

    // The window that About... shows.
    void setAboutWindow(TForm2* aboutWindow) { aboutWindow_ = aboutWindow; }

private:
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    static LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR form);

    BOOL FormCreate(HWND focus, LPARAM);
    void FormDestroy();
    void FormResize();
    void WMSize(UINT state, int width, int height);
    void WMGetMinMaxInfo(MINMAXINFO* limits);
    BOOL WMSetCursor(HWND window, UINT hitTest, UINT message);
    void WMTimer(UINT id);
    void WMCommand(int id, HWND control, UINT code);
    LRESULT WMNotify(int id, NMHDR* notification);
    void WMContextMenu(HWND window, UINT x, UINT y);
    void WMClose();
    void WMDropFiles(HDROP drop);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void RemoveAll();

    // Adds files a slice at a time between the window's messages, so that the window answers
    // throughout however many they are; the list shows each slice as it is added.
    void addFiles(std::vector<std::filesystem::path> files);
    void addSomeFiles();
    void showCursor();
    bool adding() const { return nextWaiting_ < waiting_.size(); }
    void stopAdding();
    std::size_t currentRow() const;
    void setCurrentRow(std::size_t row);
    void listChanged();
    void enableCommands();
    void showRowText(NMLVDISPINFOW& item);
    void showRowTip(NMTTDISPINFOW& tip);
    int rowUnderMouse() const;
    void applyDpi();
    void createMarkImages(UINT dpi);
    void createRowTips();

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FilesFinished(std::span<const FinishedFile> files) override;
    void RunEnded(std::exception_ptr error) override;

    HWND StringGrid1 = nullptr;
    OpenFileDialog OpenDialog1;
    TForm2* aboutWindow_ = nullptr;

    FileList list_;
    // Files dropped or chosen and not yet added, from nextWaiting_ on.
    std::vector<std::filesystem::path> waiting_;
    std::size_t nextWaiting_ = 0;
    // Texts handed to the grid stay alive for the two requests after their own.
    std::array<std::wstring, 3> shownTexts_;
    std::size_t nextShownText_ = 0;
    // While the grid paints itself: a row's path is then cut to its column. Anything else that
    // asks (assistive technology, another program) reads the whole path.
    bool gridPainting_ = false;
    HWND rowTips_ = nullptr;
    int tipRow_ = -1;
    std::wstring tipText_;

    Anchors anchors_;
    FontOwner boldFont_;
    IconOwner bigIcon_, smallIcon_;
    ImageListOwner markImages_;
    MenuOwner listMenu_;

    std::unique_ptr<ProgressWindow> progress_;
    bool closeWhenRunEnds_ = false;
    // Made with the window, to whose thread it posts the run's calls; ended before the window is
    // destroyed.
    std::optional<RunRelay> run_;
};

} // namespace tarnivo
