#pragma once

#include "filelist.h"
#include "runrelay.h"

#include <QWidget>

#include <memory>

class QDialog;
class QFileDialog;
class QUrl;

namespace Ui {
class TForm1;
}

namespace tarnivo {

class FileListModel;
class ProgressWindow;

// The main window: the list of files to convert, shown in its grid with the current row's outcome
// beneath it, and the commands to add, remove and convert them. A run goes on beside the window,
// which marks each row with what became of its file; the list cannot change until the run has
// ended.
class TForm1 : public QWidget, private RunWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Adds a file at the end of the list, unless the same file is listed already.
    void AddFile(const std::filesystem::path& file);

    // The window that About... shows.
    void setAboutWindow(QDialog* aboutWindow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void actionRemoveAllTriggered();

private:
    void FormCreate();
    void FormResize();
    void WMDropFiles(const QList<QUrl>& urls);
    // Adds files and shows the list once, however many they are.
    void addFiles(const std::vector<std::filesystem::path>& files);
    void setCurrentRow(std::size_t row);
    // The list's menu at `position` in the grid's viewport; Remove acts on the current row, so it is
    // offered only over a row or from the keyboard.
    void showListMenu(QPoint position, bool overRow);
    void showRowOutcome();
    // What cannot be done while a run goes on is not offered.
    void enableCommands(bool enabled);

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FilesFinished(std::span<const FinishedFile> files) override;
    void RunEnded(std::exception_ptr error) override;

    std::unique_ptr<Ui::TForm1> ui;
    QFileDialog* OpenDialog1 = nullptr;
    QDialog* aboutWindow_ = nullptr;
    ProgressWindow* progress_ = nullptr;
    FileList files_;
    FileListModel* model_ = nullptr;
    bool closeWhenRunEnds_ = false;
    // Last, so that a run still going on ends before anything it reports to is gone.
    RunRelay run_;
};

} // namespace tarnivo
