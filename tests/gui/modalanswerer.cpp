/*
 * A 5 ms timer polls for the active modal window, records its title and text in `seen`, then runs
 * the next queued answer on it. Polling starts at construction, so the object must exist before
 * the window opens and needs a running event loop. Answers are used up strictly in order.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>

namespace tarnivo::test {

QString shownText(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    // The HTML round trip drops tags: "<b>2</b> files" becomes "2 files".
    document.setHtml(text);
    return document.toPlainText();
}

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
    // A window still open after its answer is passed over, so later ticks don't spend another
    // answer on it.
    if (!modal || modal == lastAnswered_ || !modal->isVisible())
        return;
    lastAnswered_ = modal;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    // A dialog that isn't a message box gives "title|" with nothing after the bar.
    QString shown = modal->windowTitle() + '|' + (box ? shownText(box->text(), box->textFormat()) : QString());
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
        // On failure QVERIFY returns from the lambda, so a null box is never clicked.
        QVERIFY(box);
        box->button(static_cast<QMessageBox::StandardButton>(standardButton))->click();
    };
}

ModalAnswerer::Answer pressKey(int key)
{
    return [key](QWidget* modal) { QTest::keyClick(modal, static_cast<Qt::Key>(key)); };
}

} // namespace tarnivo::test
