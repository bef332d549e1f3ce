// Offers files to drag, as a file manager does, for a test that drops them onto another
// program with real input: pressing the mouse in the window starts the drag, and the program
// ends when the drag does.
//
//   tarnivo-drag-source FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(files_);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        QApplication::quit();
    }

private:
    QList<QUrl> files_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QList<QUrl> files;
    for (const QString& file : QApplication::arguments().mid(1))
        files.append(QUrl::fromLocalFile(file));
    DragSource window(files);
    window.setWindowTitle(QStringLiteral("Drag source"));
    window.setGeometry(0, 0, 100, 100);
    window.show();
    return QApplication::exec();
}
