#include "Unit1.h"

#include "centralerrorreport.h"
#include "progresswindow.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>

namespace tarnivo {

namespace {

QString text(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A listed name as the file system's own path: the bytes the name stands for on POSIX systems.
std::filesystem::path filePath(const QString& fileName)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

QString fileText(const std::filesystem::path& file)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(file.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(file.native()));
#endif
}

// A tooltip shows a text that looks like markup as markup, and a path may look so ("take <b>.txt").
QString toolTipText(const QString& plain)
{
    return Qt::mightBeRichText(plain) ? "<p style='white-space:pre'>" + plain.toHtmlEscaped() + "</p>" : plain;
}

bool holdsLocalFiles(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QStyle::StandardPixmap markOf(FileOutcome::Kind kind)
{
    switch (kind) {
    case FileOutcome::Kind::Converted:
        return QStyle::SP_DialogApplyButton;
    case FileOutcome::Kind::Skipped:
        return QStyle::SP_MessageBoxInformation;
    case FileOutcome::Kind::Stopped:
        return QStyle::SP_MessageBoxWarning;
    case FileOutcome::Kind::Cancelled:
        return QStyle::SP_DialogCancelButton;
    case FileOutcome::Kind::Failed:
        break;
    }
    return QStyle::SP_MessageBoxCritical;
}

// A message box sizes itself to its text alone, so a short text leaves too little room for a
// window manager to show the caption beside its own buttons.
void leaveRoomForCaption(QMessageBox& box)
{
    constexpr int windowManagerButtons = 160;
    auto* layout = qobject_cast<QGridLayout*>(box.layout());
    if (!layout)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + windowManagerButtons;
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
                    layout->columnCount());
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::setAboutWindow(QDialog* aboutWindow)
{
    aboutWindow_ = aboutWindow;
}

void TForm1::FormCreate()
{
    setAcceptDrops(true);

    OpenDialog1 = new QFileDialog(this, QStringLiteral("Please select Vegas 4 EDL files for convertion"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    // "*" rather than "*.*": on these systems a name need not hold a dot.
    OpenDialog1->setNameFilters({QStringLiteral("Vegas EDL files (*.txt)"), QStringLiteral("All files (*)")});
    OpenDialog1->setDefaultSuffix(QStringLiteral("txt"));
    // Nothing is kept from one start to the next: the first Add starts at home, later ones where
    // the last one ended.
    OpenDialog1->setDirectory(QDir::home());
    // Wide enough to read each file's size, type and date beside its name, which takes the rest.
    OpenDialog1->resize(760, 460);
    if (auto* details = OpenDialog1->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    for (const auto kind : {FileOutcome::Kind::Converted, FileOutcome::Kind::Skipped, FileOutcome::Kind::Stopped,
                            FileOutcome::Kind::Failed, FileOutcome::Kind::Cancelled})
        marks_.at(static_cast<std::size_t>(kind)) = style()->standardIcon(markOf(kind));
    progress_ = new ProgressWindow(run_, this);
    connect(&run_, &ConversionThread::ended, this, &TForm1::runEnded);

    ui->StringGrid1->setCurrentCell(0, 0);
    // The grid's client area also narrows when its scroll bar appears.
    ui->StringGrid1->viewport()->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui->actionRemove, &QAction::triggered, this, &TForm1::Button2Click);
    connect(ui->actionRemoveAll, &QAction::triggered, this, &TForm1::actionRemoveAllTriggered);

    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

void TForm1::FormResize()
{
    ui->StringGrid1->setColumnWidth(0, ui->StringGrid1->viewport()->width() - 1);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reportErrors([this] { FormResize(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->StringGrid1->viewport() && event->type() == QEvent::Resize)
        reportErrors([this] { FormResize(); });
    return QWidget::eventFilter(watched, event);
}

void TForm1::AddFile(const QString& fileName)
{
    if (run_.running() || !files_.add(filePath(fileName)))
        return;
    clearMarks();
    QTableWidget* grid = ui->StringGrid1;
    const int row = static_cast<int>(files_.rowCount()) - 1;
    grid->setRowCount(row + 1);
    auto* item = new QTableWidgetItem(fileText(files_.entry(row)));
    item->setToolTip(toolTipText(item->text()));
    grid->setItem(row, 0, item);
    FormResize();
}

void TForm1::Button1Click()
{
    reportErrors([this] {
        if (run_.running() || OpenDialog1->exec() != QDialog::Accepted)
            return;
        for (const QString& file : OpenDialog1->selectedFiles())
            AddFile(QDir::toNativeSeparators(file));
    });
}

void TForm1::Button2Click()
{
    reportErrors([this] {
        if (run_.running() || files_.empty())
            return;
        QTableWidget* grid = ui->StringGrid1;
        const int current = std::max(grid->currentRow(), 0);
        const int next = static_cast<int>(files_.remove(current));
        clearMarks();
        if (files_.empty()) {
            grid->setItem(0, 0, new QTableWidgetItem);
            return;
        }
        grid->removeRow(current);
        grid->setCurrentCell(next, 0);
        FormResize();
    });
}

void TForm1::actionRemoveAllTriggered()
{
    reportErrors([this] {
        if (run_.running())
            return;
        files_.clear();
        marked_ = false;
        QTableWidget* grid = ui->StringGrid1;
        grid->setRowCount(1);
        grid->setItem(0, 0, new QTableWidgetItem);
        grid->setCurrentCell(0, 0);
        FormResize();
    });
}

void TForm1::Button3Click()
{
    reportErrors([this] {
        if (run_.running() || files_.empty())
            return;
        clearMarks();
        run_.start(files_.files());
        progress_->follow();
    });
}

void TForm1::runEnded()
{
    reportErrors([this] {
        progress_->stopFollowing();
        run_.finish();
    });
    if (closeWhenRunEnds_)
        close();
}

// Closing ends a run as Cancel does; the window closes once the run has ended.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (!run_.running()) {
        QWidget::closeEvent(event);
        return;
    }
    closeWhenRunEnds_ = true;
    run_.cancel();
    event->ignore();
}

void TForm1::Button4Click()
{
    reportErrors([this] {
        if (aboutWindow_)
            aboutWindow_->exec();
    });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!run_.running() && holdsLocalFiles(event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    reportErrors([this, event] { WMDropFiles(event->mimeData()->urls()); });
    event->acceptProposedAction();
}

void TForm1::WMDropFiles(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            AddFile(QDir::toNativeSeparators(url.toLocalFile()));
    }
}

// Enter presses Convert, the window's default button, unless another button has the focus.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused ? focused : ui->Button3)->click();
}

void TForm1::clearMarks()
{
    if (!marked_)
        return;
    marked_ = false;
    QTableWidget* grid = ui->StringGrid1;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (QTableWidgetItem* item = grid->item(row, 0)) {
            item->setIcon({});
            item->setToolTip(toolTipText(item->text()));
        }
    }
}

ConversionResult TForm1::AskSkipFile(const std::filesystem::path& file)
{
    progress_->hide(); // until the answer: the question stands alone over the window
    QMessageBox box(QMessageBox::Warning, text(WarningCaption), text(skipFileQuestion(file)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText); // a name may look like markup ("take <b>.txt")
    // Only No stops the run: Escape and the box's close button skip the file, as Yes does.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Yes);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::No) ? ConversionResult::Stop : ConversionResult::Skip;
}

void TForm1::ShowConversionDone(const RunCounts& counts)
{
    progress_->stopFollowing();
    QMessageBox box(QMessageBox::NoIcon, text(StatusCaption), text(ConversionDoneText), QMessageBox::Ok, this);
    box.setInformativeText(text(countsText(counts)));
    leaveRoomForCaption(box);
    box.exec();
}

void TForm1::FileFinished(std::size_t index, const FileOutcome& outcome)
{
    QTableWidgetItem* item = ui->StringGrid1->item(static_cast<int>(index), 0);
    if (!item)
        return;
    item->setIcon(marks_.at(static_cast<std::size_t>(outcome.kind)));
    item->setToolTip(toolTipText(item->text() + '\n' + text(outcomeText(outcome))));
    marked_ = true;
}

} // namespace tarnivo
