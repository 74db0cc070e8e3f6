// The program's file dialogs list a folder without reading any file in it: a FIFO, or a file of
// /proc that never ends, would otherwise hold the window for good.
#include "annotations/operatordialogs.h"
#include "fifowatch.h"
#include "scene/askoperator.h"
#include "views/previewfiledialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of the files in a folder that anything opened while it watched.
class OpenWatch
{
public:
    explicit OpenWatch(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }
    QStringList opened() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR) && !names.contains(QString::fromUtf8(event->name)))
                    names << QString::fromUtf8(event->name);
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

// What was seen in the dialog while it was up.
struct Seen
{
    bool dialog = false;
    int listed = 0;
    QString typeOfData;
};

} // namespace

class tst_FileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listingReadsNoFile_data();
    void listingReadsNoFile();

private:
    // Runs the dialog through run, listing folder, with the folder's path typed in its name field
    // as well (its completer lists the folder too), then closes it.
    Seen watchDialog(const QString& folder, const std::function<void()>& run);
};

Seen tst_FileDialogs::watchDialog(const QString& folder, const std::function<void()>& run)
{
    Seen seen;
    QElapsedTimer clock;
    clock.start();
    bool typed = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.dialog = true;
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex root = model ? model->index(folder) : QModelIndex();
        seen.listed = model ? model->rowCount(root) : 0;
        if (seen.listed < 2 && clock.elapsed() < 20000)
            return;
        if (!typed) {
            typed = true;
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                QTest::keyClicks(name, folder + QLatin1Char('/'));
            clock.restart();
            return;
        }
        // The completer's listing reaches the model on later turns of the event loop.
        if (clock.elapsed() < 500)
            return;
        if (model)
            seen.typeOfData = model->type(model->index(folder + QStringLiteral("/data")));
        dialog->reject();
    });
    poll.start();
    run();
    poll.stop();
    return seen;
}

void tst_FileDialogs::listingReadsNoFile_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("open file") << "open file";
    QTest::newRow("save file") << "save file";
    QTest::newRow("Read Doc") << "Read Doc";
    QTest::newRow("an item's file") << "item";
}

void tst_FileDialogs::listingReadsNoFile()
{
    QFETCH(QString, dialog);
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    // A file whose type only its first bytes tell, and a FIFO named as a document.
    QFile data(folder + QStringLiteral("/data"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    data.close();
    QFile table(folder + QStringLiteral("/table.csv"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write("a;b\n");
    table.close();
    const QString pipe = folder + QStringLiteral("/pipe.cvn");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    OpenWatch opens(folder);
    QVERIFY(opens.watching());
    FifoWatch fifo(pipe);
    const QString any = QStringLiteral("All files (*)");
    const Seen seen = watchDialog(folder, [&] {
        if (dialog == QLatin1String("open file")) {
            askOperatorOpenFile(QStringLiteral("Open"), folder, any);
        } else if (dialog == QLatin1String("save file")) {
            askOperatorSaveFile(nullptr, QStringLiteral("Save"), folder + QStringLiteral("/table.csv"), any);
        } else if (dialog == QLatin1String("Read Doc")) {
            PreviewFileDialog preview(nullptr, QStringLiteral("Select file"), folder, any);
            preview.exec();
        } else {
            QString answer;
            askOperatorFile(false, QStringLiteral("Open"), folder, any, &answer);
        }
    });
    QVERIFY(seen.dialog);
    QCOMPARE(seen.listed, 2); // Qt lists no FIFO
    QVERIFY(!fifo.opened());
    // The watcher's open of the FIFO succeeds, and shows, only where a reader had it open.
    QCOMPARE(opens.opened(), QStringList());
    // Named by its name: a file without a suffix is a file, whatever its bytes say.
    QCOMPARE(seen.typeOfData, QStringLiteral("File"));
}

QTEST_MAIN(tst_FileDialogs)
#include "tst_filedialogs.moc"
