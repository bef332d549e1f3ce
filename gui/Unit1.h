#pragma once

#include "conversionrun.h"

#include <QSet>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QDialog;
class QFileDialog;
class QUrl;

namespace Ui {
class TForm1;
}

namespace tarnivo {

// The main window: the list of files to convert, which is column 0 of its grid, and the
// commands to add, remove and convert them.
class TForm1 : public QWidget, private RunQuestions {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Adds a file at the end of the list, unless it is listed already in any letter case.
    void AddFile(const QString& fileName);

    // The window that About... shows.
    void setAboutWindow(QDialog* aboutWindow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

private:
    void FormCreate();
    void FormResize();
    void WMDropFiles(const QList<QUrl>& urls);

    QString entry(int row) const;
    std::vector<std::filesystem::path> entries() const;

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;

    std::unique_ptr<Ui::TForm1> ui;
    QFileDialog* OpenDialog1 = nullptr;
    QDialog* aboutWindow_ = nullptr;
    // The entries in one letter case, so that a duplicate is found at once however long the list.
    QSet<QString> foldedEntries_;
};

} // namespace tarnivo
