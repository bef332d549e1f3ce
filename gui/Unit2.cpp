#include "Unit2.h"

#include "centralerrorreport.h"
#include "product.h"
#include "ui_Unit2.h"

#include <QDesktopServices>
#include <QUrl>

namespace tarnivo {

namespace {

// The desktop's answer is not examined: with no program for the target, nothing happens.
void openWithDesktop(const char* target)
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(target)));
}

void setUnderlined(QLabel* label, bool underlined)
{
    QFont font = label->font();
    font.setUnderline(underlined);
    label->setFont(font);
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    ui->Label1->setText(QStringLiteral(TARNIVO_TITLE));
    ui->Label2->setText(QStringLiteral(TARNIVO_COPYRIGHT));
    ui->LabelWWW->setText(QStringLiteral(TARNIVO_WEB_LABEL));
    ui->Label3->setText(QStringLiteral(TARNIVO_EMAIL_LABEL));
    ui->Label4->setText(QStringLiteral(TARNIVO_ICQ_LABEL));
    ui->Label5->setText(QStringLiteral(TARNIVO_ABOUT_NOTE));
    // The palette's own link colour, readable on a dark palette as on a light one.
    for (QLabel* link : {ui->LabelWWW, ui->Label3, ui->Label4})
        link->setForegroundRole(QPalette::Link);

    // Movement over a label or the button is that widget's alone: it must not reach the panel,
    // whose own movement clears the underlines.
    for (QWidget* child : ui->Panel1->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_NoMousePropagation);
    for (QWidget* watched : {static_cast<QWidget*>(ui->Panel1), static_cast<QWidget*>(ui->LabelWWW),
                             static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->Label4)})
        watched->installEventFilter(this);
    connect(ui->LabelWWW, &LinkLabel::activated, this, [this] { reportErrors([this] { LabelWWWClick(); }); });
    connect(ui->Label3, &LinkLabel::activated, this, [this] { reportErrors([this] { Label3Click(); }); });
    connect(ui->Label4, &LinkLabel::activated, this, [this] { reportErrors([this] { Label4Click(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    // OK has the focus when the window opens; Tab goes on to the links.
    ui->Button1->setFocus();
    // Unmoved, a dialog without a parent is shown at the centre of the screen.
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        reportErrors([&] {
            if (watched == ui->LabelWWW)
                LabelWWWMouseMove();
            else if (watched == ui->Label3)
                Label3MouseMove();
            else if (watched == ui->Label4)
                Label4MouseMove();
            else if (watched == ui->Panel1)
                Panel1MouseMove();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::LabelWWWClick()
{
    openWithDesktop(product::WebLink);
}

void TForm2::Label3Click()
{
    openWithDesktop(product::EmailLink);
}

void TForm2::Label4Click()
{
    openWithDesktop(product::IcqLink);
}

void TForm2::LabelWWWMouseMove()
{
    setUnderlined(ui->LabelWWW, true);
}

void TForm2::Label3MouseMove()
{
    setUnderlined(ui->Label3, true);
}

void TForm2::Label4MouseMove()
{
    setUnderlined(ui->Label4, true);
}

void TForm2::Panel1MouseMove()
{
    for (QLabel* link : {ui->LabelWWW, ui->Label3, ui->Label4})
        setUnderlined(link, false);
}

void TForm2::Button1Click()
{
    reportErrors([this] { accept(); });
}

} // namespace tarnivo
