#pragma once

#include "filelist.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

#include <array>
#include <cstddef>

class QStyle;

namespace tarnivo {

// The file list as the main window's grid shows it, read from the list itself: a row per entry, or
// the empty list's one empty row; each with its full path (quoted when it is not text), the mark of
// its last outcome, a tooltip with the outcome beneath the path, and the outcome as what the row
// tells assistive technology. Its one column is named for assistive technology alone.
class FileListModel : public QAbstractListModel {
public:
    FileListModel(const FileList& list, const QStyle* style, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows came or went: the view hears of as many rows more or fewer at the end, and shows every
    // row anew, marks included; so the current row keeps its index.
    void listChanged();
    // The rows from `first` to `last` have new marks.
    void marksChanged(std::size_t first, std::size_t last);

private:
    const FileList& list_;
    // The rows the view knows of: it is told of rows that came or went after the list changed.
    int shownRows_;
    // By FileOutcome::Kind; looked up once, as a run may mark thousands of rows.
    std::array<QIcon, 5> marks_;
};

// A path as it fits `width` pixels in `metrics`' font: cut from its start, as rows show it (see
// shortenedPath).
QString shortenedText(const QString& path, const QFontMetrics& metrics, int width);

// Draws a row's path cut from its start where it does not fit, keeping the file's name and the
// folders nearest to it, as the Windows window does (see shortenedPath); the model still gives the
// whole path, for the tooltip and assistive technology.
class PathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tarnivo
