/*
 * Drives the about window, TForm2, as a user would, with clicks, keys, mouse moves and
 * accessibility actions, and checks the links it opens, its underlines, wording and colours, and
 * how TForm1 shows it. Qt Test calls init before each test and cleanup after it, so a test starts
 * with a new, visible window and no underline left by another. Widgets are looked up by object
 * name. In the link tests, UrlCatcher stands in as the handler for the http and mailto schemes, so
 * followed links end up in a list that can be compared.
 */
#include "Unit1.h"
#include "Unit2.h"
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>
#include <QUrl>

using namespace tarnivo;
using namespace tarnivo::test;

// Catches what the about window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // In the order opened and with repeats kept, so comparing the list also checks that no link
    // was followed twice.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // named "open" that takes one QUrl.
    void open(const QUrl& url) { opened << url; }
};

class AboutWindowTest : public QObject {
    Q_OBJECT

private:
    // Owned here even while a TForm1 holds the raw pointer given to setAboutWindow.
    std::unique_ptr<TForm2> about;

    // Null when no QLabel has that object name; the callers use the result unchecked, so a label
    // renamed in the window must be renamed here too.
    QLabel* label(const char* name) { return about->findChild<QLabel*>(name); }
    QWidget* panel() { return about->findChild<QWidget*>("Panel1"); }

    // Sends the event straight to the widget, wherever the real pointer is. sendEvent returns
    // after the event is handled, so an underline can be checked on the next line.
    static void moveOver(QWidget* widget)
    {
        const QPointF inside(2, 2);
        QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    bool underlined(const char* name) { return label(name)->font().underline(); }

private slots:
    // Points QStandardPaths at separate test locations, so that anything kept through it stays
    // apart from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        about = std::make_unique<TForm2>();
        about->show();
        // A failure here makes Qt Test skip the test function itself.
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
    }

    void cleanup() { about.reset(); }

    void linksAskTheDesktopToOpenTheirTargets()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        // Label1 and Label5 are plain text: five clicks must give only the three URLs expected
        // below.
        for (const char* name : {"LabelWWW", "Label3", "Label4", "Label1", "Label5"})
            QTest::mouseClick(label(name), Qt::LeftButton);
        // Handlers apply to the whole process, and a failed QCOMPARE returns from the function at
        // once, so they are removed before the comparisons.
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

    // From OK, Tab reaches each link in turn, and Enter or Space follows it as a click does, without
    // pressing OK; to assistive technology each is a link that it can press.
    void linksAreReachedWithTabAndFollowedWithEnterOrSpace()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        // Keys sent to the window go to its focus widget, which is only settled once the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(about.get()));
        const auto focused = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("none");
        };
        QStringList reached{focused()};
        // Each pass tabs to the next link, notes it, then presses a different key: Return on
        // LabelWWW, Space on Label3, Enter on Label4.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
            QTest::keyClick(about->windowHandle(), Qt::Key_Tab);
            reached << focused();
            QTest::keyClick(about->windowHandle(), key);
        }
        QTest::keyClick(about->windowHandle(), Qt::Key_Tab);
        reached << focused();
        QList<QAccessible::Role> roles;
        for (const char* name : {"LabelWWW", "Label3", "Label4"}) {
            QAccessibleInterface* link = QAccessible::queryAccessibleInterface(label(name));
            roles << link->role();
            QCOMPARE(link->text(QAccessible::Name), label(name)->text());
            QVERIFY(link->state().focusable);
            // A link without an action interface opens nothing here, and its missing URL then
            // fails the comparison with the targets.
            if (QAccessibleActionInterface* actions = link->actionInterface())
                actions->doAction(QAccessibleActionInterface::pressAction());
        }
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("mailto");

        QCOMPARE(reached, (QStringList{"Button1", "LabelWWW", "Label3", "Label4", "Button1"}));
        const QList<QUrl> targets{QUrl("http://www.example.org/tarnivo"), QUrl("mailto:tarnivo@example.org"),
                                  QUrl("http://icq.example.com/public/panels/respondpanel/links/message.html?123456789")};
        // The first three come from the keys, the next three from the accessibility presses.
        QCOMPARE(catcher.opened, targets + targets);
        QCOMPARE(roles, QList<QAccessible::Role>(3, QAccessible::Link));
        QVERIFY(about->isVisible());
    }

    void anUnderlineStaysUntilTheMouseCrossesTheBarePanel()
    {
        moveOver(label("LabelWWW"));
        QVERIFY(underlined("LabelWWW"));
        // Qt offers a mouse event that a widget ignores to its parent, so a move over these may
        // travel upwards; even so it must not clear the underline.
        for (const char* other : {"Label1", "Label2", "Label5"})
            moveOver(label(other));
        moveOver(about->findChild<QPushButton*>("Button1"));
        QVERIFY(underlined("LabelWWW"));
        // Underlines add up: moving on to another link leaves the earlier ones underlined, until
        // one move over the panel clears all three.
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

    // On a dark palette, the links are drawn in its link colour; their tooltips keep the colours
    // of every other tooltip.
    void linksTakeThePalettesLinkColour()
    {
        // The palette belongs to the whole application. The destructor puts it back even when a
        // failed check returns early.
        struct RestorePalette {
            QPalette saved = QApplication::palette();
            ~RestorePalette() { QApplication::setPalette(saved); }
        } restore;
        QPalette dark = restore.saved;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
        const QColor link(0x8a, 0xb4, 0xf8);
        dark.setColor(QPalette::Link, link);
        QApplication::setPalette(dark);
        // Replaces the window from init, which was built under the former palette.
        about = std::make_unique<TForm2>();
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));

        // The pixel that stands out most from the background is the text's own colour.
        const QColor background = dark.color(QPalette::Window);
        // Sums the differences of the three channels. From this background the link colour is 106
        // + 148 + 216 = 470 away and WindowText 3 * 192 = 576, so text drawn in WindowText would
        // be picked out below and lie 154 from the link colour, far over the 12 allowed.
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        for (const char* name : {"LabelWWW", "Label3", "Label4"}) {
            const QImage drawn = label(name)->grab().toImage();
            QColor text = background;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (distance(drawn.pixelColor(x, y), background) > distance(text, background))
                        text = drawn.pixelColor(x, y);
                }
            }
            QVERIFY2(distance(text, link) <= 12, qPrintable(QString(name) + " drawn in " + text.name()));
        }
        QToolTip::showText(label("LabelWWW")->mapToGlobal(QPoint(2, 2)), "Click to go to website", label("LabelWWW"));
        QTRY_VERIFY(QToolTip::isVisible());
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        // QTipLabel is private to Qt, so the tooltip's window is found by its class name.
        const auto tip = std::find_if(windows.begin(), windows.end(), [](QWidget* w) { return w->inherits("QTipLabel"); });
        QVERIFY(tip != windows.end());
        QCOMPARE((*tip)->palette().color((*tip)->foregroundRole()), QToolTip::palette().color(QPalette::ToolTipText));
        QToolTip::hideText();
    }

    // About... shows the same window each time, modally, and OK closes it; the underline it had
    // is still there the next time.
    void aboutShowsTheSameWindowModallyEachTime()
    {
        // Underlined before the window is hidden, so that both later showings can be checked for
        // it.
        moveOver(label("Label4"));
        about->hide();
        TForm1 form;
        form.setAboutWindow(about.get());
        QList<QWidget*> shown;
        QList<bool> stillUnderlined;
        // Runs while the window is up, and notes the underline before OK closes it.
        const auto pressOk = [&](QWidget* modal) {
            shown << modal;
            stillUnderlined << underlined("Label4");
            QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        };
        // One answer for each of the two clicks on Button4 below.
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

// The .moc include supplies the meta-object code for the Q_OBJECT classes defined in this .cpp,
// which would not link without it.
QTEST_MAIN(AboutWindowTest)
#include "aboutwindow_test.moc"
