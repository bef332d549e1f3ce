#include "progresswindow.h"

#include "centralerrorreport.h"
#include "conversionthread.h"
#include "ui_progresswindow.h"

#include <QApplication>
#include <QLocale>

namespace tarnivo {

namespace {

constexpr qint64 ShowAfterMilliseconds = 500;
constexpr int RefreshMilliseconds = 100;
// A file that takes long enough to convert for its own progress to be worth showing.
constexpr std::uint64_t LargeFileBytes = 16 << 20;
constexpr int FileBarSteps = 1000;

QString number(std::uint64_t value)
{
    return QLocale().toString(static_cast<qulonglong>(value));
}

} // namespace

ProgressWindow::ProgressWindow(ConversionThread& run, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ProgressWindow>()), run_(run)
{
    ui->setupUi(this);
    // The bar comes and goes with large files; the window keeps its size meanwhile.
    QSizePolicy keepPlace = ui->fileBar->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ui->fileBar->setSizePolicy(keepPlace);
    refresher_.setInterval(RefreshMilliseconds);
    connect(&refresher_, &QTimer::timeout, this, [this] { reportErrors([this] { refresh(); }); });
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::follow()
{
    running_.start();
    refresher_.start();
}

void ProgressWindow::stopFollowing()
{
    refresher_.stop();
    hide();
}

void ProgressWindow::reject()
{
    reportErrors([this] {
        run_.cancel();
        if (refresher_.isActive())
            refresh();
    });
}

void ProgressWindow::refresh()
{
    // Never over a box that asks the user something: that box is to be answered first, alone.
    if (!isVisible()) {
        if (running_.elapsed() < ShowAfterMilliseconds || QApplication::activeModalWidget())
            return;
        show();
    }
    const ConversionThread::Progress progress = run_.progress();
    const bool cancelling = run_.cancelling();
    ui->fileLabel->setText(cancelling ? QStringLiteral("Cancelling...")
                                      : QStringLiteral("Converting file %1 of %2")
                                            .arg(number(progress.file + 1), number(progress.files)));
    ui->filesBar->setMaximum(static_cast<int>(progress.files));
    ui->filesBar->setValue(static_cast<int>(progress.file));
    const bool large = progress.total >= LargeFileBytes;
    ui->fileBar->setVisible(large);
    if (large) {
        ui->fileBar->setValue(static_cast<int>(progress.done * FileBarSteps / progress.total));
        ui->fileBar->setFormat(QStringLiteral("%1 of %2 MB").arg(number(progress.done >> 20), number(progress.total >> 20)));
    }
    ui->buttons->setEnabled(!cancelling);
}

} // namespace tarnivo
