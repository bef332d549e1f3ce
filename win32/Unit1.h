#pragma once

#include "anchors.h"
#include "backgroundrun.h"
#include "conversionrun.h"
#include "filelist.h"
#include "handles.h"
#include "openfiledialog.h"
#include "progresswindow.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class TForm2;

// The main window: the list of files to convert, shown by its grid, and the commands to add,
// remove and convert them. A run goes on a worker thread while the window answers its questions.
class TForm1 : private RunQuestions {
public:
    explicit TForm1(HINSTANCE instance);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND handle() const { return hwnd_; }
    void show();

    // Adds a file at the end of the list, unless the same file is listed already.
    void AddFile(const std::filesystem::path& file);

    // The window that About... shows.
    void setAboutWindow(TForm2* aboutWindow) { aboutWindow_ = aboutWindow; }

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    template <typename Form>
    friend INT_PTR dispatchToForm(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR form);
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handleGridNotification(NMHDR* notification);

    void FormCreate();
    void FormDestroy();
    void FormResize();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void WMDropFiles(HDROP drop);
    void RemoveAll();
    void showListMenu(LPARAM at);
    void close();
    void runEnded();

    bool running() const { return run_ != nullptr; }
    std::size_t currentRow() const;
    void setCurrentRow(std::size_t row);
    void listChanged();
    void showRowText(NMLVDISPINFOW& item);
    void showRowTip(NMTTDISPINFOW& tip);
    int rowUnderMouse() const;
    void applyDpi();
    void createMarkImages(UINT dpi);
    void createRowTips();

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FileFinished(std::size_t index, const FileOutcome& outcome) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    HWND StringGrid1 = nullptr;
    OpenFileDialog OpenDialog1;
    TForm2* aboutWindow_ = nullptr;

    FileList list_;
    // Each row's outcome in the last run, until the list changes or another run starts.
    std::vector<std::optional<FileOutcome>> marks_;
    // Texts handed to the grid stay alive for the two requests after their own.
    std::array<std::wstring, 3> shownTexts_;
    std::size_t nextShownText_ = 0;
    HWND rowTips_ = nullptr;
    int tipRow_ = -1;
    std::wstring tipText_;

    Anchors anchors_;
    FontOwner boldFont_;
    IconOwner bigIcon_, smallIcon_;
    ImageListOwner markImages_;
    MenuOwner listMenu_;

    std::vector<std::filesystem::path> runFiles_;
    std::unique_ptr<ProgressWindow> progress_;
    std::unique_ptr<BackgroundRun> run_;
    bool closeWhenRunEnds_ = false;
};

} // namespace tarnivo
