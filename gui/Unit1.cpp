#include "Unit1.h"

#include "centralerrorreport.h"
#include "ui_Unit1.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>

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

bool holdsLocalFiles(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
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

    ui->StringGrid1->setCurrentCell(0, 0);
    // The grid's client area also narrows when its scroll bar appears.
    ui->StringGrid1->viewport()->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);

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
    const QString folded = fileName.toCaseFolded();
    if (fileName.isEmpty() || foldedEntries_.contains(folded))
        return;
    QTableWidget* grid = ui->StringGrid1;
    int row = grid->rowCount();
    if (row == 1 && entry(0).isEmpty())
        row = 0;
    else
        grid->setRowCount(row + 1);
    grid->setItem(row, 0, new QTableWidgetItem(fileName));
    foldedEntries_.insert(folded);
    FormResize();
}

void TForm1::Button1Click()
{
    reportErrors([this] {
        if (OpenDialog1->exec() != QDialog::Accepted)
            return;
        for (const QString& file : OpenDialog1->selectedFiles())
            AddFile(QDir::toNativeSeparators(file));
    });
}

void TForm1::Button2Click()
{
    reportErrors([this] {
        QTableWidget* grid = ui->StringGrid1;
        const int current = std::max(grid->currentRow(), 0);
        foldedEntries_.remove(entry(current).toCaseFolded());
        if (grid->rowCount() == 1) {
            grid->setItem(0, 0, new QTableWidgetItem);
            return;
        }
        grid->removeRow(current);
        grid->setCurrentCell(std::min(current, grid->rowCount() - 1), 0);
        FormResize();
    });
}

void TForm1::Button3Click()
{
    reportErrors([this] { RunConversion(entries(), *this); });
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
    if (holdsLocalFiles(event->mimeData()))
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

QString TForm1::entry(int row) const
{
    const QTableWidgetItem* item = ui->StringGrid1->item(row, 0);
    return item ? item->text() : QString();
}

std::vector<std::filesystem::path> TForm1::entries() const
{
    std::vector<std::filesystem::path> files;
    if (entry(0).isEmpty())
        return files;
    for (int row = 0; row < ui->StringGrid1->rowCount(); ++row)
        files.push_back(filePath(entry(row)));
    return files;
}

ConversionResult TForm1::AskSkipFile(const std::filesystem::path& file)
{
    QMessageBox box(QMessageBox::Warning, text(WarningCaption), text(skipFileQuestion(file)),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Only No stops the run: Escape and the box's close button skip the file, as Yes does.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Yes);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::No) ? ConversionResult::Stop : ConversionResult::Skip;
}

void TForm1::ShowConversionDone(const RunCounts&)
{
    QMessageBox box(QMessageBox::NoIcon, text(StatusCaption), text(ConversionDoneText), QMessageBox::Ok, this);
    box.exec();
}

} // namespace tarnivo
