#include "Unit1.h"
#include "application.h"
#include "filelist.h"
#include "keptcopyindex.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "transientsettings.h"

#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProxyStyle>
#include <QSettings>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QStyleOptionViewItem>

using namespace tarnivo;
using namespace tarnivo::test;

namespace {

QStringList entriesOf(QTableView* grid)
{
    QStringList entries;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        entries << grid->model()->index(row, 0).data().toString();
    return entries;
}

// What each row is marked with: an icon, its file's outcome beneath the full path in its tooltip
// as shown, and the same outcome as what the row tells assistive technology; "" for a row
// without a mark, whose tooltip is the full path alone; "no icon: " and the words for a row that
// has words but no outcome of its own (one the last run did not reach).
QStringList marksOf(QTableView* grid)
{
    QStringList marks;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex item = grid->model()->index(row, 0);
        const QString path = item.data().toString(), tip = shownText(item.data(Qt::ToolTipRole).toString()),
                      told = item.data(Qt::AccessibleDescriptionRole).toString();
        if (item.data(Qt::DecorationRole).value<QIcon>().isNull()) {
            if (tip == path && told.isEmpty())
                marks << QString();
            else
                marks << (tip == path + '\n' + told ? "no icon: " + told : "no icon, but the tooltip " + tip + " and " + told);
        }
        else if (!tip.startsWith(path + '\n'))
            marks << "an icon, but the tooltip " + tip;
        else
            marks << (tip.mid(path.size() + 1) == told ? told : "the tooltip " + tip + ", but the row tells " + told);
    }
    return marks;
}

int currentRowOf(QTableView* grid)
{
    return grid->currentIndex().row();
}

void setCurrentRow(QTableView* grid, int row)
{
    grid->setCurrentIndex(grid->model()->index(row, 0));
}

QString local(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

QString question(const std::filesystem::path& file)
{
    return "Warning|File " + local(file) + "\nis not a valid Vegas 4 EDL file\nSkip this file and continue?";
}

const std::vector<std::string> Rows{"1;    0;    AUDIO"};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QTableView* grid = nullptr;

    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }
    QAction* action(const char* name) { return form->findChild<QAction*>(name); }

    // Drags the data over the window; says whether the window would take it.
    bool dragOver(const QMimeData& data)
    {
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        return enter.isAccepted();
    }

    bool drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        if (!dragOver(data))
            return false;
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        return true;
    }

    // Whether the window would take dropped files now: not while a run goes on, which goes on
    // for a moment after its closing message.
    bool takesDrops()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/edits/dropped.txt")});
        return dragOver(data);
    }

    // Rows a, b and c in the shown window, the list focused on b.
    bool showRowsABCWithBCurrent()
    {
        for (const char* entry : {"a", "b", "c"})
            form->AddFile(entry);
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        grid->setFocus();
        setCurrentRow(grid, 1);
        return true;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setUpApplication(*qApp);
    }

    void init()
    {
        form = std::make_unique<TForm1>();
        grid = form->findChild<QTableView*>("StringGrid1");
        QVERIFY(grid);
    }

    void cleanup() { form.reset(); }

    void addingFillsTheEmptyRowThenAppendsAndRefusesTheSameFile()
    {
        TempFolder folder;
        const auto file = folder.file("take.txt", "x"), link = folder.path() / "link.txt";
        std::filesystem::create_symlink(file, link);
        QCOMPARE(entriesOf(grid), QStringList{""});
        form->AddFile("/edits/One.txt");
        QCOMPARE(entriesOf(grid), QStringList{"/edits/One.txt"});
        // Letter case makes another name here; a link names the file it leads to.
        for (const std::filesystem::path& name : std::vector<std::filesystem::path>{
                 "/edits/two.txt", "/edits/one.txt", "/edits/two.txt", file, link})
            form->AddFile(name);
        QCOMPARE(entriesOf(grid), (QStringList{"/edits/One.txt", "/edits/two.txt", "/edits/one.txt", local(file)}));
        QCOMPARE(marksOf(grid), QStringList(4, QString()));
        QCOMPARE(currentRowOf(grid), 0);
    }

    void addChoosesSeveralFilesInTheDialogsOrderStartingAtHome()
    {
        TempFolder folder;
        for (const char* name : {"c.txt", "a.txt", "b.txt"})
            folder.file(name, "x");
        form->AddFile(folder.path() / "a.txt");
        ModalAnswerer answerer({[&](QWidget* modal) {
                                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                                    QVERIFY(dialog);
                                    QCOMPARE(dialog->windowTitle(), QString("Please select Vegas 4 EDL files for convertion"));
                                    QCOMPARE(dialog->nameFilters(), (QStringList{"Vegas EDL files (*.txt)", "All files (*)"}));
                                    QCOMPARE(dialog->directory(), QDir::home());
                                    dialog->setDirectory(local(folder.path()));
                                    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"c.txt\" \"a.txt\" \"b.txt\"");
                                    static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it, but overrides it
                                },
                                [&](QWidget* modal) {
                                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                                    QVERIFY(dialog);
                                    QCOMPARE(dialog->directory().absolutePath(), local(folder.path()));
                                    dialog->reject();
                                }});
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(entriesOf(grid), (QStringList{local(folder.path() / "a.txt"), local(folder.path() / "c.txt"),
                                               local(folder.path() / "b.txt")}));
    }

    void droppedFilesAndFoldersAreListedInOrder()
    {
        TempFolder folder;
        const auto first = folder.file("first.txt", "x"), second = folder.file("second.mov", "x");
        QVERIFY(drop({QUrl::fromLocalFile(local(first)), QUrl::fromLocalFile(local(second)),
                      QUrl::fromLocalFile(local(folder.path()))}));
        QCOMPARE(entriesOf(grid), (QStringList{local(first), local(second), local(folder.path())}));
    }

    // A name of bytes that are not UTF-8, as a file manager drops it (percent-encoded), is listed as
    // those bytes, shown quoted as every message quotes it, and converted.
    void aDroppedNameThatIsNotTextIsKeptByteForByte()
    {
        TempFolder folder;
        const auto latin1 = folder.file("caf\xE9.txt", edl4(Rows));
        QMimeData data;
        const QByteArray address = "file://" + QByteArray::fromStdString(latin1.native()).toPercentEncoding("/");
        data.setData("text/uri-list", address + "\r\n");
        QVERIFY(dragOver(data));
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        QCOMPARE(entriesOf(grid), QStringList{"'" + local(folder.path()) + "/caf'$'\\351''.txt'"});

        ModalAnswerer answerer({pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTRY_COMPARE(answerer.seen, QStringList{"Status|Conversion done|1 converted"});
        QCOMPARE(marksOf(grid), QStringList{"Converted"});
        QCOMPARE(readBytes(latin1), edl5(Rows));
    }

    // Web addresses, and files of another machine, whose path here would name another file.
    void droppedWebAddressesAndOtherMachinesFilesAreIgnored()
    {
        QVERIFY(!drop({QUrl("https://www.example.org/edit.txt")}));
        QVERIFY(!drop({QUrl("file://otherhost/edits/c.txt")}));
        form->AddFile("/edits/a.txt");
        QVERIFY(drop({QUrl("https://www.example.org/edit.txt"), QUrl("file://otherhost/edits/c.txt"),
                      QUrl::fromLocalFile("/edits/b.txt"), QUrl("file://localhost/edits/d.txt")}));
        QCOMPARE(entriesOf(grid), (QStringList{"/edits/a.txt", "/edits/b.txt", "/edits/d.txt"}));
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("empty list") << QStringList{} << 0 << QStringList{""} << 0;
        QTest::newRow("only entry") << QStringList{"a"} << 0 << QStringList{""} << 0;
        QTest::newRow("middle") << QStringList{"a", "b", "c"} << 1 << QStringList{"a", "c"} << 1;
        QTest::newRow("last") << QStringList{"a", "b", "c"} << 2 << QStringList{"a", "b"} << 1;
        QTest::newRow("first") << QStringList{"a", "b", "c"} << 0 << QStringList{"b", "c"} << 0;
    }

    void remove()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, currentRow);
        for (const QString& entry : entries)
            form->AddFile(entry.toStdString());
        setCurrentRow(grid, currentRow);
        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        QTEST(entriesOf(grid), "remaining");
        QTEST(currentRowOf(grid), "currentAfter");

        // A removed entry may be added again.
        if (!entries.isEmpty()) {
            form->AddFile(entries[currentRow].toStdString());
            QVERIFY(entriesOf(grid).contains(entries[currentRow]));
        }
    }

    void deleteRemovesTheCurrentEntry()
    {
        QVERIFY(showRowsABCWithBCurrent());
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(entriesOf(grid), (QStringList{"a", "c"}));
        QCOMPARE(currentRowOf(grid), 1);
    }

    void listMenu_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("right-click on a row, which it acts on")
            << "right-click on c" << QStringList{"Remove", "Remove all"} << QStringList{"a", "b"};
        QTest::newRow("right-click below the rows")
            << "right-click below" << QStringList{"Remove (not enabled)", "Remove all"} << QStringList{"a", "b", "c"};
        QTest::newRow("the Menu key") << "Menu" << QStringList{"Remove", "Remove all"} << QStringList{"a", "c"};
        QTest::newRow("Shift+F10") << "Shift+F10" << QStringList{"Remove", "Remove all"} << QStringList{"a", "c"};
    }

    // The list's menu, from the mouse or the keyboard, offers to remove only a row it shows; Remove
    // is chosen in it where it is offered, and Remove all is always there.
    void listMenu()
    {
        QFETCH(QString, opening);
        QVERIFY(showRowsABCWithBCurrent());
        QStringList offered;
        bool removeAllOffered = false;
        QTimer inMenu;
        connect(&inMenu, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !offered.isEmpty())
                return;
            for (QAction* item : menu->actions())
                offered << item->text().remove('&') + (item->isEnabled() ? "" : " (not enabled)");
            removeAllOffered = menu->actions().contains(action("actionRemoveAll"));
            QAction* remove = menu->actions().value(0);
            if (remove && remove->isEnabled())
                menu->setActiveAction(remove);
            QTest::keyClick(menu, remove && remove->isEnabled() ? Qt::Key_Return : Qt::Key_Escape);
        });
        inMenu.start(10);
        QWindow* window = form->windowHandle();
        const QPoint onRow = grid->visualRect(grid->model()->index(2, 0)).center();
        if (opening == "right-click on c")
            QTest::mouseClick(window, Qt::RightButton, {}, grid->viewport()->mapTo(form.get(), onRow));
        else if (opening == "right-click below")
            QTest::mouseClick(window, Qt::RightButton, {},
                              grid->viewport()->mapTo(form.get(), QPoint(5, grid->viewport()->height() - 5)));
        else if (opening == "Menu") {
            // As the window system turns the key into a menu event for the window's focus.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(grid, &menuKey);
        } else
            QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(!offered.isEmpty());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTEST(offered, "offered");
        QTEST(entriesOf(grid), "remaining");
        QVERIFY(removeAllOffered);
        // The Delete key is not left without its command. (Offscreen, a closed menu does not always
        // give the window back its activation, so the list is given the focus here.)
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(entriesOf(grid).size(), offered[0] == "Remove" ? 1 : 2);
    }

    void theMenuRemovesAll()
    {
        for (const char* entry : {"a", "b", "c"})
            form->AddFile(entry);
        action("actionRemoveAll")->trigger();
        QCOMPARE(entriesOf(grid), QStringList{""});
        form->AddFile("a");
        QCOMPARE(entriesOf(grid), QStringList{"a"});
    }

    void theKeyboardFocusShows_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("other");
        QTest::newRow("Convert, the default button") << "Button3" << "Button1";
        QTest::newRow("Add") << "Button1" << "Button2";
        QTest::newRow("the list") << "StringGrid1" << "Button1";
    }

    // A widget drawn with the focus differs from itself without it in pixels that stand out: more
    // than a shade of a frame, and on Convert more than its default frame.
    void theKeyboardFocusShows()
    {
        QFETCH(QString, focused);
        QFETCH(QString, other);
        form->AddFile("/edits/a.txt");
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* widget = form->findChild<QWidget*>(focused);
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        const QImage withFocus = widget->grab().toImage();
        form->findChild<QWidget*>(other)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!widget->hasFocus());
        const QImage withoutFocus = widget->grab().toImage();

        int standingOut = 0;
        for (int y = 0; y < withFocus.height(); ++y) {
            for (int x = 0; x < withFocus.width(); ++x) {
                const QColor a = withFocus.pixelColor(x, y), b = withoutFocus.pixelColor(x, y);
                standingOut += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                   std::abs(a.blue() - b.blue()) >= 150;
            }
        }
        QVERIFY2(standingOut >= 40, qPrintable(QString::number(standingOut) + " pixels stand out"));
    }

    // Convert pressed from the keyboard gives up its focus while the run disables it: to the list,
    // so that Enter afterwards converts again instead of pressing the next button in the tab chain.
    void convertFromTheKeyboardLeavesTheFocusOnTheList()
    {
        TempFolder folder;
        form->AddFile(folder.file("a.txt", edl4(Rows)));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        button("Button3")->setFocus(Qt::TabFocusReason);
        ModalAnswerer answerer(
            {pressButton(QMessageBox::Ok), pressButton(QMessageBox::Yes), pressButton(QMessageBox::Ok)});
        QTest::keyClick(button("Button3"), Qt::Key_Space);
        QTRY_COMPARE(answerer.seen.size(), 1);
        QTRY_VERIFY(takesDrops());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        QTest::keyClick(form->windowHandle(), Qt::Key_Return);
        // The second run meets the file converted already.
        QTRY_COMPARE(answerer.seen.size(), 3);
        QCOMPARE(answerer.seen[0], QString("Status|Conversion done|1 converted"));
        QVERIFY(answerer.seen[1].startsWith("Warning|"));
        QCOMPARE(answerer.seen[2], QString("Status|Conversion done|0 converted, 1 skipped"));
    }

    void theColumnEndsOnePixelInsideTheGrid()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (const QSize size : {QSize(700, 400), QSize(500, 250)}) {
            form->resize(size);
            QTRY_COMPARE(grid->columnWidth(0), grid->viewport()->width() - 1);
        }
        const int wide = grid->viewport()->width();
        for (int i = 0; i < 40; ++i)
            form->AddFile("/edits/" + std::to_string(i) + ".txt");
        QTRY_VERIFY(grid->viewport()->width() < wide); // the scroll bar took its place
        QTRY_COMPARE(grid->columnWidth(0), grid->viewport()->width() - 1);
    }

    void convert_data()
    {
        QTest::addColumn<ModalAnswerer::Answer>("answer");
        QTest::addColumn<bool>("thirdConverted");
        QTest::newRow("Yes skips") << pressButton(QMessageBox::Yes) << true;
        QTest::newRow("No stops") << pressButton(QMessageBox::No) << false;
        QTest::newRow("Escape skips") << pressKey(Qt::Key_Escape) << true;
    }

    // The run goes on beside the window, which answers its questions through the real boxes, in
    // order, and marks each row with what became of its file.
    void convert()
    {
        QFETCH(ModalAnswerer::Answer, answer);
        QFETCH(bool, thirdConverted);
        TempFolder folder;
        // A name may look like markup; the box shows it as it is.
        const auto first = folder.file("1.txt", edl4(Rows)), second = folder.file("2 <b>notes.txt", "notes\r\n"),
                   third = folder.file("3.txt", edl4(Rows));
        for (const auto& file : {first, second, third})
            form->AddFile(file);

        ModalAnswerer answerer({answer, pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);

        QStringList expected{question(second)};
        if (thirdConverted)
            expected << "Status|Conversion done|2 converted, 1 skipped";
        QTRY_COMPARE(answerer.seen, expected);
        QTRY_COMPARE(marksOf(grid), (QStringList{"Converted",
                                                 thirdConverted ? "Skipped: not a version 4 EDL"
                                                                : "Stopped here: not a version 4 EDL",
                                                 thirdConverted ? "Converted" : "no icon: " + QString::fromUtf8(NotReachedText)}));
        QCOMPARE(readBytes(first), edl5(Rows));
        QCOMPARE(readBytes(second), std::string("notes\r\n"));
        QCOMPARE(readBytes(third), thirdConverted ? edl5(Rows) : edl4(Rows));
        QCOMPARE(entriesOf(grid).size(), 3);
    }

    // Wide enough for a window manager to show the caption "Status" beside its buttons.
    void conversionDoneFollowsALastSkippedFileInABoxWideEnoughForItsCaption()
    {
        TempFolder folder;
        form->AddFile(folder.file("notes.txt", "notes"));
        int width = 0;
        ModalAnswerer answerer({pressButton(QMessageBox::Yes), [&](QWidget* modal) {
                                    width = modal->width();
                                    pressButton(QMessageBox::Ok)(modal);
                                }});
        QTest::keyClick(grid, Qt::Key_Return); // Enter in the list presses Convert, the default button
        QTRY_COMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen[1], QString("Status|Conversion done|0 converted, 1 skipped"));
        QVERIFY2(width >= 220, qPrintable(QString::number(width)));
    }

    // A mark stands until its row goes or another run starts: removing a row takes only its own.
    void marksFollowTheirRowsUntilARunStarts()
    {
        TempFolder folder;
        const auto edl = folder.file("a.txt", edl4(Rows)), notes = folder.file("notes.txt", "notes"),
                   later = folder.file("b.txt", edl4(Rows));
        for (const auto& file : {edl, notes, later})
            form->AddFile(file);
        {
            ModalAnswerer firstRun({pressButton(QMessageBox::Yes), pressButton(QMessageBox::Ok)});
            QTest::mouseClick(button("Button3"), Qt::LeftButton);
            QTRY_COMPARE(marksOf(grid), (QStringList{"Converted", "Skipped: not a version 4 EDL", "Converted"}));
            QTRY_COMPARE(firstRun.seen.size(), 2);
            QTRY_VERIFY(takesDrops());
        }
        form->AddFile("/edits/c.txt");
        setCurrentRow(grid, 1);
        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        QCOMPARE(marksOf(grid), (QStringList{"Converted", "Converted", ""}));

        QStringList marksWhenAsked;
        ModalAnswerer secondRun({[&](QWidget* modal) {
            marksWhenAsked = marksOf(grid);
            pressButton(QMessageBox::No)(modal);
        }});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        // Converted by the first run, the file is asked about as any other file, and its mark says
        // what it is now.
        const QString notReached = "no icon: " + QString::fromUtf8(NotReachedText);
        QTRY_COMPARE(marksOf(grid), (QStringList{"Stopped here: already in a later layout", notReached, notReached}));
        QCOMPARE(secondRun.seen, QStringList{question(edl)});
        QCOMPARE(marksWhenAsked, (QStringList{"", "", ""}));
    }

    // The run reports each file by its row, so nothing may add, remove or start another run
    // until it has ended.
    void theListStaysAsItIsWhileARunGoesOn()
    {
        TempFolder folder;
        const auto notes = folder.file("notes.txt", "notes"), edl = folder.file("a.txt", edl4(Rows)),
                   extra = folder.file("extra.txt", edl4(Rows));
        form->AddFile(notes);
        form->AddFile(edl);
        QStringList entriesWhileAsked;
        bool dropTaken = true;
        ModalAnswerer answerer({[&](QWidget* modal) {
                                    form->AddFile(extra);
                                    dropTaken = drop({QUrl::fromLocalFile(local(extra))});
                                    setCurrentRow(grid, 0);
                                    for (const char* name : {"Button1", "Button2", "Button3"})
                                        button(name)->click();
                                    action("actionRemove")->trigger();
                                    action("actionRemoveAll")->trigger();
                                    entriesWhileAsked = entriesOf(grid);
                                    pressButton(QMessageBox::Yes)(modal);
                                },
                                pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTRY_COMPARE(answerer.seen, (QStringList{question(notes), "Status|Conversion done|1 converted, 1 skipped"}));
        QCOMPARE(entriesWhileAsked, (QStringList{local(notes), local(edl)}));
        QVERIFY(!dropTaken);
        QCOMPARE(readBytes(extra), edl4(Rows));
        QTRY_COMPARE(marksOf(grid), (QStringList{"Skipped: not a version 4 EDL", "Converted"}));
    }

    void cancelLeavesALargeFileAsItWasWithNoTemporaryFile_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Cancel") << false;
        QTest::newRow("closing the window") << true;
    }

    // Closing the window during a run cancels it first; the window closes once the run has ended.
    void cancelLeavesALargeFileAsItWasWithNoTemporaryFile()
    {
        QFETCH(bool, byClosing);
        TempFolder folder;
        std::string content = edl4(Rows);
        while (content.size() < (64 << 20))
            content += std::string(254, '7') + "\r\n";
        const auto large = folder.file("large.txt", content);
        form->AddFile(large);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        ModalAnswerer answerer({});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        if (byClosing)
            QVERIFY(!form->close());
        else
            form->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Cancel)->click();

        QTRY_COMPARE(marksOf(grid), QStringList{"Cancelled: left as it was"});
        QVERIFY(readBytes(large) == content);
        QCOMPARE(folder.names(), std::vector<std::string>{"large.txt"});
        QTRY_COMPARE(form->isVisible(), !byClosing);
        QTRY_VERIFY(takesDrops());
        QCOMPARE(answerer.seen, QStringList{}); // no closing message
    }

    // What became of each file can be read from the keyboard: the line beneath the list tells the
    // current row's outcome, cut short where it does not fit, with the whole of it in its tooltip.
    void theCurrentRowsOutcomeIsToldBeneathTheList()
    {
        TempFolder folder;
        const auto edl = folder.file("a.txt", edl4(Rows)), notes = folder.file("notes.txt", "notes");
        const auto missing = folder.path() / (std::string(200, 'x') + ".txt");
        for (const auto& file : {edl, notes, missing})
            form->AddFile(file);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* outcome = form->findChild<QLabel*>("rowOutcome");
        ModalAnswerer answerer({pressButton(QMessageBox::Yes), pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTRY_COMPARE(answerer.seen.size(), 2);
        QTRY_VERIFY(takesDrops());

        grid->setFocus();
        setCurrentRow(grid, 0);
        QStringList told{outcome->text()};
        for (int row = 1; row < 3; ++row) {
            QTest::keyClick(form->windowHandle(), Qt::Key_Down);
            told << outcome->text();
        }
        const QString failure = "Cannot open file " + local(missing) + ": No such file or directory";
        QCOMPARE(told.mid(0, 2), (QStringList{"Converted", "Skipped: not a version 4 EDL"}));
        // Too long for the line: the path is cut short, the reason shown, and the whole told.
        const QStringList shownParts = told[2].split(QChar(0x2026));
        QCOMPARE(shownParts.size(), 2);
        QVERIFY2(failure.startsWith(shownParts[0]) && failure.endsWith(shownParts[1]), qPrintable(told[2]));
        QVERIFY(shownParts[1].endsWith(".txt: No such file or directory"));
        QVERIFY(outcome->fontMetrics().horizontalAdvance(told[2]) <= outcome->width());
        QCOMPARE(outcome->toolTip(), failure);
        QCOMPARE(QAccessible::queryAccessibleInterface(outcome)->text(QAccessible::Name), failure);

        form->AddFile("/edits/added.txt");
        QTest::keyClick(form->windowHandle(), Qt::Key_Down);
        QCOMPARE(outcome->text(), QString());
        QTest::keyClick(form->windowHandle(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(outcome->text(), QString("Converted"));
        QCOMPARE(outcome->toolTip(), QString());
    }

    // A path too long for the grid is drawn cut from its start, keeping the file's name and the
    // folders nearest to it, so that two reels' files of one name look different; the row still
    // holds the whole path.
    void aLongPathKeepsItsNearestFolders()
    {
        // The texts the grid's rows are drawn with, as the style is asked to draw them.
        struct DrawnRows : QProxyStyle {
            QStringList texts;
            void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const override
            {
                if (element == CE_ItemViewItem)
                    const_cast<QStringList&>(texts) << static_cast<const QStyleOptionViewItem*>(option)->text;
                QProxyStyle::drawControl(element, option, painter, widget);
            }
        };
        QString deep = "/edits";
        for (int i = 0; i < 12; ++i)
            deep += "/projects of the year 2026";
        const QStringList paths{deep + "/Harbour reel 1/scene 4/edit v1.txt", deep + "/Harbour reel 2/scene 4/edit v1.txt"};
        for (const QString& path : paths)
            form->AddFile(path.toStdString());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* drawn = new DrawnRows;
        grid->setStyle(drawn);
        grid->viewport()->repaint();

        QCOMPARE(drawn->texts.size(), 2);
        for (int row = 0; row < 2; ++row) {
            const QString& text = drawn->texts[row];
            QVERIFY2(text.startsWith(QChar(0x2026)) && text.endsWith("/Harbour reel " + QString::number(row + 1) + "/scene 4/edit v1.txt"),
                     qPrintable(text));
            QVERIFY2(grid->fontMetrics().horizontalAdvance(text) <= grid->columnWidth(0), qPrintable(text));
        }
        QCOMPARE(entriesOf(grid), paths);
        grid->setStyle(nullptr);
        delete drawn;
    }

    void aMissingFileIsReportedWithItsReasonAndTheWindowGoesOn()
    {
        TempFolder folder;
        const auto missing = folder.path() / "gone <i>take.txt";
        form->AddFile(missing);
        form->AddFile(folder.file("later.txt", edl4(Rows)));
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalAnswerer answerer({[&icon](QWidget* modal) {
            icon = qobject_cast<QMessageBox*>(modal)->icon();
            pressButton(QMessageBox::Ok)(modal);
        }});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTRY_COMPARE(answerer.seen,
                     QStringList{"MOLTREX(R) Tarnivo|Cannot open file " + local(missing) + ".|No such file or directory"});
        QCOMPARE(icon, QMessageBox::Critical);
        // The file after the failed one is told not to be reached, in its tooltip, to assistive
        // technology and on the line beneath the list, as the Windows window tells it.
        const QString notReached = QString::fromUtf8(NotReachedText);
        QCOMPARE(marksOf(grid), (QStringList{"Cannot open file " + local(missing) + ": No such file or directory",
                                             "no icon: " + notReached}));
        grid->setFocus();
        setCurrentRow(grid, 1);
        QCOMPARE(form->findChild<QLabel*>("rowOutcome")->accessibleName(), notReached);
        setCurrentRow(grid, 0);
        QCOMPARE(readBytes(folder.path() / "later.txt"), edl4(Rows));

        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        QCOMPARE(entriesOf(grid), QStringList{local(folder.path() / "later.txt")});
    }

    // A file whose earlier rewrite in place was cut short, its original still in a kept copy, is
    // told of, with the copy, and left alone.
    void anUnfinishedRewriteIsToldOfAndItsFileLeftAlone()
    {
        TempFolder folder;
        KeptCopiesHome kept;
        const auto file = folder.file("edit.txt", edl4(Rows));
        std::filesystem::create_directories(kept.folder());
        const auto copy = kept.folder() / tarnivo::keptCopyName(file, tarnivo::InputFile(file).lastingIdentity(), 0, 1);
        writeBytes(copy, edl4(Rows));
        form->AddFile(file);
        ModalAnswerer answerer({pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTRY_COMPARE(answerer.seen, QStringList{"MOLTREX(R) Tarnivo|An earlier rewrite of file " + local(file) +
                                                " did not finish.|Its original content is kept in " + local(copy)});
        QCOMPARE(readBytes(file), edl4(Rows));
    }

    void anEmptyListConvertsNothing()
    {
        ModalAnswerer answerer({});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(answerer.seen, QStringList{});
    }

    // The file dialog saves its state whenever it is destroyed; none of it may outlast the program,
    // nor be written anywhere that a program ended by a signal would leave behind.
    void theWindowKeepsNothingForTheNextStart()
    {
        const QString usual = QSettings(QSettings::UserScope, "QtProject").fileName();
        QFile::remove(usual);
        {
            const TransientSettings settings;
            QSettings during(QSettings::UserScope, "QtProject");
            form->findChild<QFileDialog*>()->setDirectory(QDir::tempPath());
            form.reset();
            during.sync();
            QCOMPARE(during.status(), QSettings::AccessError);
            QVERIFY(!QFileInfo::exists(QFileInfo(during.fileName()).absolutePath()));
        }
        QVERIFY(!QFile::exists(usual));
        // Afterwards Qt's settings are where they were.
        TForm1().show();
        QVERIFY(QFile::exists(usual));
    }

    // Qt's own options among them: were the command line read, "-platform" would end the program.
    void argumentsOnTheCommandLineAreIgnored()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(TARNIVO_PROGRAM, {"-platform", "no-such-platform", "--help", "/edits/a.txt"});
        QVERIFY(program.waitForStarted());
        QVERIFY(!program.waitForFinished(1500));
        program.kill();
        program.waitForFinished();
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
