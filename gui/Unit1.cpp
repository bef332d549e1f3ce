#include "Unit1.h"

#include "centralerrorreport.h"
#include "filelistmodel.h"
#include "opendialog.h"
#include "product.h"
#include "progress.h"
#include "progresswindow.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSysInfo>
#include <QTreeView>

#include <algorithm>

namespace tarnivo {

namespace {

QString text(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A local file's path as the file system's own bytes, which need not be UTF-8: the address holds
// them percent-encoded, while its text form would put a replacement character in their place.
std::filesystem::path localPath(const QUrl& url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::filesystem::path(bytes.toStdString());
}

// The Menu key, which the window system makes a menu event of, and Shift+F10, as on other desktops.
bool asksForMenuFromKeyboard(const QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
}

// A file of this machine: an address on another host names another machine's file, which the
// same path here is not.
bool isThisMachinesFile(const QUrl& url)
{
    const QString host = url.host();
    return url.isLocalFile() &&
           (host.isEmpty() || host == QLatin1String("localhost") || host == QSysInfo::machineHostName());
}

bool holdsLocalFiles(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), isThisMachinesFile);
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

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()),
      run_(*this, [this](std::function<void()> call) {
          QMetaObject::invokeMethod(this, [call = std::move(call)] { reportErrors(call); }, Qt::QueuedConnection);
      })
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
    setWindowTitle(QStringLiteral(TARNIVO_TITLE));
    setAcceptDrops(true);

    OpenDialog1 = new QFileDialog(this, text(OpenDialogTitle));
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    QStringList filters;
    for (const FileFilter& filter : OpenDialogFilters)
        filters << text(filter.name);
    OpenDialog1->setNameFilters(filters);
    OpenDialog1->setDefaultSuffix(text(OpenDialogDefaultSuffix));
    // Nothing is kept from one start to the next: the first Add starts at home, later ones where
    // the last one ended.
    OpenDialog1->setDirectory(QDir::home());
    // Wide enough to read each file's size, type and date beside its name, which takes the rest.
    OpenDialog1->resize(760, 460);
    if (auto* details = OpenDialog1->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    model_ = new FileListModel(files_, style(), this);
    ui->StringGrid1->setModel(model_);
    ui->StringGrid1->setItemDelegate(new PathDelegate(ui->StringGrid1));
    setCurrentRow(0);
    progress_ = new ProgressWindow(run_, this);

    // The grid's client area also narrows when its scroll bar appears. The list's menu comes from
    // the mouse over the viewport and from the keyboard over the grid.
    ui->StringGrid1->viewport()->installEventFilter(this);
    ui->StringGrid1->installEventFilter(this);
    ui->rowOutcome->setMinimumHeight(ui->rowOutcome->fontMetrics().height());
    connect(ui->StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { reportErrors([this] { showRowOutcome(); }); });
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
    showRowOutcome();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reportErrors([this] { FormResize(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* grid = ui->StringGrid1;
    if (watched == grid->viewport() && event->type() == QEvent::Resize)
        reportErrors([this] { FormResize(); });
    if (watched == grid->viewport() && event->type() == QEvent::ContextMenu) {
        const QPoint position = static_cast<QContextMenuEvent*>(event)->pos();
        reportErrors([&] { showListMenu(position, grid->indexAt(position).isValid()); });
        return true;
    }
    if (watched == grid && asksForMenuFromKeyboard(event)) {
        reportErrors([&] { showListMenu(grid->visualRect(grid->currentIndex()).bottomLeft(), true); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showListMenu(QPoint position, bool overRow)
{
    const bool listed = !files_.empty() && !files_.running();
    ui->actionRemove->setEnabled(listed && overRow);
    ui->actionRemoveAll->setEnabled(listed);
    QMenu::exec(ui->StringGrid1->actions(), ui->StringGrid1->viewport()->mapToGlobal(position), nullptr, this);
    enableCommands(!files_.running());
}

void TForm1::enableCommands(bool enabled)
{
    // A button that loses its focus by being disabled hands it on along the tab chain, where Enter
    // would later press another button; the list keeps it instead.
    if (!enabled)
        ui->StringGrid1->setFocus(Qt::OtherFocusReason);
    for (QWidget* command : {ui->Button1, ui->Button2, ui->Button3})
        command->setEnabled(enabled);
    for (QAction* command : {ui->actionRemove, ui->actionRemoveAll})
        command->setEnabled(enabled);
}

// The current row's outcome, in full where it fits; where it does not, the path inside it is cut
// short, and its beginning and its reason shown. Assistive technology hears it whole.
void TForm1::showRowOutcome()
{
    QLabel* line = ui->rowOutcome;
    const QString outcome = text(files_.outcomeText(static_cast<std::size_t>(ui->StringGrid1->currentIndex().row())));
    const QString shown = line->fontMetrics().elidedText(outcome, Qt::ElideMiddle, line->width());
    line->setText(shown);
    line->setToolTip(shown == outcome ? QString() : outcome);
    line->setAccessibleName(outcome);
}

void TForm1::AddFile(const std::filesystem::path& file)
{
    addFiles({file});
}

void TForm1::addFiles(const std::vector<std::filesystem::path>& files)
{
    if (files_.add(files) == 0)
        return;
    model_->listChanged();
    FormResize();
}

void TForm1::Button1Click()
{
    reportErrors([this] {
        if (files_.running() || OpenDialog1->exec() != QDialog::Accepted)
            return;
        std::vector<std::filesystem::path> chosen;
        for (const QUrl& file : OpenDialog1->selectedUrls())
            chosen.push_back(localPath(file));
        addFiles(chosen);
    });
}

void TForm1::Button2Click()
{
    reportErrors([this] {
        const std::size_t next = files_.remove(static_cast<std::size_t>(std::max(ui->StringGrid1->currentIndex().row(), 0)));
        model_->listChanged();
        setCurrentRow(next);
        FormResize();
    });
}

void TForm1::actionRemoveAllTriggered()
{
    reportErrors([this] {
        files_.clear();
        model_->listChanged();
        setCurrentRow(0);
        FormResize();
    });
}

void TForm1::setCurrentRow(std::size_t row)
{
    ui->StringGrid1->setCurrentIndex(model_->index(static_cast<int>(row)));
}

void TForm1::Button3Click()
{
    reportErrors([this] {
        std::vector<std::filesystem::path> files = files_.startRun();
        if (files.empty())
            return;
        model_->marksChanged(0, files.size() - 1);
        showRowOutcome();
        enableCommands(false);
        run_.start(std::move(files));
        progress_->follow();
    });
}

void TForm1::RunEnded(std::exception_ptr error)
{
    progress_->stopFollowing();
    files_.endRun();
    enableCommands(true);
    if (error)
        reportErrors([&] { std::rethrow_exception(error); });
    if (closeWhenRunEnds_)
        close();
}

// Closing ends a run as Cancel does; the window closes once the run has ended. The progress window
// is not modal, so that the window system's close request reaches this window during a run.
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
    if (!files_.running() && holdsLocalFiles(event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    reportErrors([this, event] { WMDropFiles(event->mimeData()->urls()); });
    event->acceptProposedAction();
}

void TForm1::WMDropFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> dropped;
    dropped.reserve(static_cast<std::size_t>(urls.size()));
    for (const QUrl& url : urls) {
        if (isThisMachinesFile(url))
            dropped.push_back(localPath(url));
    }
    addFiles(dropped);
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

void TForm1::FilesFinished(std::span<const FinishedFile> finished)
{
    if (finished.empty())
        return;
    for (const FinishedFile& file : finished)
        files_.finish(file.index, file.outcome);
    model_->marksChanged(finished.front().index, finished.back().index);
    showRowOutcome();
}

} // namespace tarnivo
