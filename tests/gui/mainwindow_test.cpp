#include "Unit1.h"
#include "application.h"
#include "modalanswerer.h"
#include "testfiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

using namespace tarnivo;
using namespace tarnivo::test;

namespace {

QStringList entriesOf(QTableWidget* grid)
{
    QStringList entries;
    for (int row = 0; row < grid->rowCount(); ++row)
        entries << (grid->item(row, 0) ? grid->item(row, 0)->text() : QString());
    return entries;
}

QString local(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QTableWidget* grid = nullptr;

    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }

    void drop(const QList<QUrl>& urls, bool expectAccepted)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QCOMPARE(enter.isAccepted(), expectAccepted);
        if (!enter.isAccepted())
            return;
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
    }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        grid = form->findChild<QTableWidget*>("StringGrid1");
        QVERIFY(grid);
    }

    void cleanup() { form.reset(); }

    void addingFillsTheEmptyRowThenAppendsAndRefusesDuplicates()
    {
        QCOMPARE(entriesOf(grid), QStringList{""});
        form->AddFile("/edits/One.txt");
        QCOMPARE(entriesOf(grid), QStringList{"/edits/One.txt"});
        form->AddFile("/edits/two.txt");
        form->AddFile("/EDITS/ONE.TXT");
        form->AddFile("/edits/two.txt");
        QCOMPARE(entriesOf(grid), (QStringList{"/edits/One.txt", "/edits/two.txt"}));
        QCOMPARE(grid->currentRow(), 0);
    }

    void addChoosesSeveralFilesInTheDialogsOrder()
    {
        TempFolder folder;
        for (const char* name : {"c.txt", "a.txt", "b.txt"})
            folder.file(name, "x");
        form->AddFile(local(folder.path() / "a.txt"));
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Please select Vegas 4 EDL files for convertion"));
            QCOMPARE(dialog->nameFilters(), (QStringList{"Vegas EDL files (*.txt)", "All files (*)"}));
            dialog->setDirectory(local(folder.path()));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"c.txt\" \"a.txt\" \"b.txt\"");
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it, but overrides it
        }});
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(entriesOf(grid), (QStringList{local(folder.path() / "a.txt"), local(folder.path() / "c.txt"),
                                               local(folder.path() / "b.txt")}));
    }

    void droppedFilesAndFoldersAreListedInOrder()
    {
        TempFolder folder;
        const auto first = folder.file("first.txt", "x"), second = folder.file("second.mov", "x");
        drop({QUrl::fromLocalFile(local(first)), QUrl::fromLocalFile(local(second)),
              QUrl::fromLocalFile(local(folder.path()))},
             true);
        QCOMPARE(entriesOf(grid), (QStringList{local(first), local(second), local(folder.path())}));
    }

    void droppedWebAddressesAreIgnored()
    {
        drop({QUrl("https://www.example.org/edit.txt")}, false);
        form->AddFile("/edits/a.txt");
        drop({QUrl("https://www.example.org/edit.txt"), QUrl::fromLocalFile("/edits/b.txt")}, true);
        QCOMPARE(entriesOf(grid), (QStringList{"/edits/a.txt", "/edits/b.txt"}));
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
            form->AddFile(entry);
        grid->setCurrentCell(currentRow, 0);
        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        QTEST(entriesOf(grid), "remaining");
        QTEST(grid->currentRow(), "currentAfter");

        // A removed entry may be added again.
        if (!entries.isEmpty()) {
            form->AddFile(entries[currentRow]);
            QVERIFY(entriesOf(grid).contains(entries[currentRow]));
        }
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
            form->AddFile(QString("/edits/%1.txt").arg(i));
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

    void convert()
    {
        QFETCH(ModalAnswerer::Answer, answer);
        QFETCH(bool, thirdConverted);
        TempFolder folder;
        const std::vector<std::string> rows{"1;    0;    AUDIO"};
        const auto first = folder.file("1.txt", edl4(rows)), second = folder.file("2.txt", "notes\r\n"),
                   third = folder.file("3.txt", edl4(rows));
        for (const auto& file : {first, second, third})
            form->AddFile(local(file));

        ModalAnswerer answerer({answer, pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);

        QStringList expected{"Warning|File " + local(second) + "\nis not a valid Vegas 4 EDL file\nSkip this file and continue?"};
        if (thirdConverted)
            expected << "Status|Conversion done";
        QCOMPARE(answerer.seen, expected);
        QCOMPARE(readBytes(first), edl5(rows));
        QCOMPARE(readBytes(second), std::string("notes\r\n"));
        QCOMPARE(readBytes(third), thirdConverted ? edl5(rows) : edl4(rows));
        QCOMPARE(entriesOf(grid).size(), 3);
    }

    void conversionDoneFollowsALastSkippedFile()
    {
        TempFolder folder;
        form->AddFile(local(folder.file("notes.txt", "notes")));
        ModalAnswerer answerer({pressButton(QMessageBox::Yes), pressButton(QMessageBox::Ok)});
        QTest::keyClick(grid, Qt::Key_Return); // Enter in the list presses Convert, the default button
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen[1], QString("Status|Conversion done"));
    }

    void aMissingFileIsReportedOnceAndTheWindowGoesOn()
    {
        TempFolder folder;
        const auto missing = folder.path() / "gone.txt";
        form->AddFile(local(missing));
        form->AddFile(local(folder.file("later.txt", edl4({"1"}))));
        ModalAnswerer answerer({pressButton(QMessageBox::Ok)});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{"MOLTREX(R) Tarnivo|Cannot open file " + local(missing) + "."});
        QCOMPARE(readBytes(folder.path() / "later.txt"), edl4({"1"}));

        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        QCOMPARE(entriesOf(grid), QStringList{local(folder.path() / "later.txt")});
    }

    void theErrorBoxIsCritical()
    {
        form->AddFile("/nonexistent/edit.txt");
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalAnswerer answerer({[&icon](QWidget* modal) {
            icon = qobject_cast<QMessageBox*>(modal)->icon();
            qobject_cast<QMessageBox*>(modal)->accept();
        }});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(icon, QMessageBox::Critical);
    }

    void anEmptyListConvertsNothing()
    {
        ModalAnswerer answerer({});
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(answerer.seen, QStringList{});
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
