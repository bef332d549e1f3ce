#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}

namespace tarnivo {

// The about window: the product's title, the maker's copyright line and contact links, and a
// note on what the converter is for. A link is followed with a click, or with Enter or Space once
// Tab has reached it; it is underlined while the mouse is over it, until the mouse next moves over
// the bare panel.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Button1Click();

private:
    void FormCreate();
    void LabelWWWClick();
    void Label3Click();
    void Label4Click();
    void LabelWWWMouseMove();
    void Label3MouseMove();
    void Label4MouseMove();
    void Panel1MouseMove();

    std::unique_ptr<Ui::TForm2> ui;
};

} // namespace tarnivo
