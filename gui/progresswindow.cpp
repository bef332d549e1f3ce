#include "progresswindow.h"

#include "centralerrorreport.h"
#include "filelistmodel.h"
#include "pathtext.h"
#include "progress.h"
#include "runrelay.h"
#include "ui_progresswindow.h"

#include <QApplication>

#include <chrono>

namespace tarnivo {

ProgressWindow::ProgressWindow(RunRelay& run, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ProgressWindow>()), run_(run)
{
    ui->setupUi(this);
    // The bar comes and goes with large files; the window keeps its size meanwhile.
    QSizePolicy keepPlace = ui->fileBar->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ui->fileBar->setSizePolicy(keepPlace);
    ui->fileBar->setMaximum(FileBarSteps);
    refresher_.setInterval(RefreshProgressEvery);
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
    const QWidget* modal = QApplication::activeModalWidget();
    if (!progressShown(std::chrono::milliseconds(running_.elapsed()), modal && modal != this)) {
        hide();
        return;
    }
    show();
    const ProgressDisplay display = progressDisplay(run_.progress());
    ui->fileLabel->setText(QString::fromStdString(display.heading));
    ui->filesBar->setMaximum(RunBarSteps);
    ui->filesBar->setValue(display.runSteps);
    // The file's name and the folders nearest to it, as its row shows them; the whole for
    // assistive technology.
    const QString name = QString::fromStdString(shownName(display.name));
    ui->fileName->setText(shortenedText(name, ui->fileName->fontMetrics(), ui->fileName->contentsRect().width()));
    ui->fileName->setAccessibleName(name);
    ui->fileBar->setVisible(display.largeFile);
    if (display.largeFile) {
        ui->fileBar->setValue(display.fileSteps);
        ui->fileBar->setFormat(QString::fromStdString(display.fileAmount));
    }
    ui->buttons->setEnabled(display.cancellable);
}

} // namespace tarnivo
