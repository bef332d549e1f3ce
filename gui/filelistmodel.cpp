#include "filelistmodel.h"

#include "pathtext.h"
#include "shortenedpath.h"

#include <QApplication>
#include <QStyle>
#include <QTextDocument>

namespace tarnivo {

namespace {

QString text(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A name that is not text (bytes that are not UTF-8, control characters) shown quoted, as every
// message shows it.
QString fileText(const std::filesystem::path& file)
{
    return QString::fromStdString(shownName(file));
}

// A tooltip shows a text that looks like markup as markup, and a path may look so ("take <b>.txt").
QString toolTipText(const QString& plain)
{
    return Qt::mightBeRichText(plain) ? "<p style='white-space:pre'>" + plain.toHtmlEscaped() + "</p>" : plain;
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

} // namespace

FileListModel::FileListModel(const FileList& list, const QStyle* style, QObject* parent)
    : QAbstractListModel(parent), list_(list), shownRows_(static_cast<int>(list.rowCount()))
{
    for (const auto kind : {FileOutcome::Kind::Converted, FileOutcome::Kind::Skipped, FileOutcome::Kind::Stopped,
                            FileOutcome::Kind::Failed, FileOutcome::Kind::Cancelled})
        marks_.at(static_cast<std::size_t>(kind)) = style->standardIcon(markOf(kind));
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows_;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return fileText(list_.entry(row));
    case Qt::ToolTipRole:
        return list_.empty() ? QVariant() : toolTipText(text(list_.tipText(row)));
    case Qt::DecorationRole:
        if (const auto mark = list_.mark(row))
            return marks_.at(static_cast<std::size_t>(*mark));
        return {};
    case Qt::AccessibleDescriptionRole:
        return text(list_.outcomeText(row));
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("File");
    return QAbstractListModel::headerData(section, orientation, role);
}

void FileListModel::listChanged()
{
    const int rows = static_cast<int>(list_.rowCount());
    if (rows > shownRows_) {
        beginInsertRows({}, shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    } else if (rows < shownRows_) {
        beginRemoveRows({}, rows, shownRows_ - 1);
        shownRows_ = rows;
        endRemoveRows();
    }
    emit dataChanged(index(0), index(rows - 1));
}

void FileListModel::marksChanged(std::size_t first, std::size_t last)
{
    emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)),
                     {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

QString shortenedText(const QString& path, const QFontMetrics& metrics, int width)
{
    return QString::fromStdU16String(
        shortenedPath<char16_t>(path.toStdU16String(), u"\u2026", [&](std::u16string_view text) {
            return metrics.horizontalAdvance(QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                                                  static_cast<qsizetype>(text.size()))) <= width;
        }));
}

void PathDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The text's room beside the mark, less the margins the style draws the text within.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    option->text = shortenedText(option->text, option->fontMetrics, width);
    // Should the style measure a little otherwise, the start goes first here too.
    option->textElideMode = Qt::ElideLeft;
}

} // namespace tarnivo
