#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

namespace tarnivo::test {

// Answers the modal windows that a click opens, in order, each with its own answer, and records
// what each one showed as "title|text", with "|secondary text" when a box has one; so a test can
// assert that a box really appeared. A modal
// window beyond the answers given is recorded as "unexpected: title" and rejected.
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget* modal)>;

    explicit ModalAnswerer(QList<Answer> answers);

    QStringList seen;

private:
    void answerNext();

    QList<Answer> answers_;
    QPointer<QWidget> lastAnswered_; // until that window closes
    QTimer timer_;
};

// A text as a label, box or tooltip shows it: one that looks like markup is shown as markup.
QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText);

// Answers for a message box: press a standard button, or a key.
ModalAnswerer::Answer pressButton(int standardButton);
ModalAnswerer::Answer pressKey(int key);

} // namespace tarnivo::test
