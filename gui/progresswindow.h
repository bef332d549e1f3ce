#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace Ui {
class ProgressWindow;
}

namespace tarnivo {

class RunRelay;

// How far a run has got: the file it converts among all of them and, for a large file, that
// file's own part. Its Cancel ends the run as a No would. It appears only once a run has lasted
// half a second, so that a short run does not flash it.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    ProgressWindow(RunRelay& run, QWidget* parent);
    ~ProgressWindow() override;

    // Follows a run that has just started.
    void follow();
    // The run has ended, or has nothing more to show.
    void stopFollowing();

protected:
    // Cancel, Escape and the window's close button.
    void reject() override;

private:
    void refresh();

    std::unique_ptr<Ui::ProgressWindow> ui;
    RunRelay& run_;
    QTimer refresher_;
    QElapsedTimer running_;
};

} // namespace tarnivo
