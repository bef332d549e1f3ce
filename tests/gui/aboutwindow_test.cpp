#include "Unit1.h"
#include "Unit2.h"
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace tarnivo;
using namespace tarnivo::test;

// Catches what the about window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class AboutWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm2> about;

    QLabel* label(const char* name) { return about->findChild<QLabel*>(name); }
    QWidget* panel() { return about->findChild<QWidget*>("Panel1"); }

    static void moveOver(QWidget* widget)
    {
        const QPointF inside(2, 2);
        QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    bool underlined(const char* name) { return label(name)->font().underline(); }

private slots:
    void init()
    {
        about = std::make_unique<TForm2>();
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
    }

    void cleanup() { about.reset(); }

    void linksAskTheDesktopToOpenTheirTargets()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        for (const char* name : {"LabelWWW", "Label3", "Label4", "Label1", "Label5"})
            QTest::mouseClick(label(name), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("mailto");

        QCOMPARE(catcher.opened,
                 (QList<QUrl>{QUrl("http://www.example.org/tarnivo"), QUrl("mailto:tarnivo@example.org"),
                              QUrl("http://icq.example.com/public/panels/respondpanel/links/message.html?123456789")}));
        QCOMPARE(label("LabelWWW")->text(), QString("WWW: www.example.org/tarnivo"));
        QCOMPARE(label("Label3")->text(), QString("EMail: tarnivo@example.org"));
        QCOMPARE(label("Label4")->text(), QString("ICQ: 123456789"));
        QVERIFY(about->isVisible());
    }

    void anUnderlineStaysUntilTheMouseCrossesTheBarePanel()
    {
        moveOver(label("LabelWWW"));
        QVERIFY(underlined("LabelWWW"));
        for (const char* other : {"Label1", "Label2", "Label5"})
            moveOver(label(other));
        moveOver(about->findChild<QPushButton*>("Button1"));
        QVERIFY(underlined("LabelWWW"));
        moveOver(label("Label3"));
        moveOver(label("Label4"));
        QVERIFY(underlined("LabelWWW") && underlined("Label3") && underlined("Label4"));
        moveOver(panel());
        QVERIFY(!underlined("LabelWWW") && !underlined("Label3") && !underlined("Label4"));
    }

    void theNoteIsShownExactly()
    {
        QCOMPARE(label("Label5")->text(),
                 QString("Brisquel 3.21 can generate result as Vegas EDL file.\r\n"
                         "But this EDL file is in Vegas 4 version format and Vegas 5\r\n"
                         "cannot open these files.\r\n"
                         "In next version Brisquel will be able to create\r\n"
                         "Vegas 5 EDL files.\r\n"
                         "But now you may use this converter to convert Vegas 4 EDL\r\n"
                         "files into Vegas 5 EDL files format."));
        QCOMPARE(label("Label1")->text(), QString("MOLTREX(R) Tarnivo"));
        QCOMPARE(about->windowTitle(), QString("About..."));
        QVERIFY(label("Label5")->width() >= label("Label5")->sizeHint().width()); // nothing cut off
    }

    // About... shows the same window each time, modally, and OK closes it; the underline it had
    // is still there the next time.
    void aboutShowsTheSameWindowModallyEachTime()
    {
        moveOver(label("Label4"));
        about->hide();
        TForm1 form;
        form.setAboutWindow(about.get());
        QList<QWidget*> shown;
        QList<bool> stillUnderlined;
        const auto pressOk = [&](QWidget* modal) {
            shown << modal;
            stillUnderlined << underlined("Label4");
            QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        };
        ModalAnswerer answerer({pressOk, pressOk});
        QPushButton* aboutButton = form.findChild<QPushButton*>("Button4");
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        QCOMPARE(shown, (QList<QWidget*>{about.get(), about.get()}));
        QCOMPARE(answerer.seen, (QStringList{"About...|", "About...|"}));
        QCOMPARE(stillUnderlined, (QList<bool>{true, true}));
        QVERIFY(!about->isVisible());
    }
};

QTEST_MAIN(AboutWindowTest)
#include "aboutwindow_test.moc"
