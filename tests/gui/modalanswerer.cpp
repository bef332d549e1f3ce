#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>

namespace tarnivo::test {

namespace {

// A box's text as the user reads it: a box shows a text that looks like markup as markup.
QString shownText(const QMessageBox& box)
{
    const bool markup = box.textFormat() == Qt::RichText ||
                        (box.textFormat() == Qt::AutoText && Qt::mightBeRichText(box.text()));
    if (!markup)
        return box.text();
    QTextDocument document;
    document.setHtml(box.text());
    return document.toPlainText();
}

} // namespace

ModalAnswerer::ModalAnswerer(QList<Answer> answers) : answers_(std::move(answers))
{
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::answerNext);
    timer_.start(5);
}

void ModalAnswerer::answerNext()
{
    if (lastAnswered_ && !lastAnswered_->isVisible())
        lastAnswered_ = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == lastAnswered_ || !modal->isVisible())
        return;
    lastAnswered_ = modal;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    QString shown = modal->windowTitle() + '|' + (box ? shownText(*box) : QString());
    if (box && !box->informativeText().isEmpty())
        shown += '|' + box->informativeText();
    if (answers_.isEmpty()) {
        seen << "unexpected: " + shown;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return;
    }
    seen << shown;
    answers_.takeFirst()(modal);
    // A window closed by its answer may be shown again before this timer next looks.
    if (!modal->isVisible())
        lastAnswered_ = nullptr;
}

ModalAnswerer::Answer pressButton(int standardButton)
{
    return [standardButton](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        box->button(static_cast<QMessageBox::StandardButton>(standardButton))->click();
    };
}

ModalAnswerer::Answer pressKey(int key)
{
    return [key](QWidget* modal) { QTest::keyClick(modal, static_cast<Qt::Key>(key)); };
}

} // namespace tarnivo::test
