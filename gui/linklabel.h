#pragma once

#include <QLabel>

namespace tarnivo {

// A label that stands for a link: followed with a click, or reached with Tab and followed with
// Enter or Space; framed while it has the focus, and told to assistive technology as a link that
// can be pressed.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void activated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnivo
