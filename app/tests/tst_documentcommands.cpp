// The main window's document and image commands on a real window: pictures and documents opened,
// saved and read back by other programs (ImageMagick, xmllint), the save-changes question, instant
// saves and snapshots, recent files, the file dialogs' side bar and files dropped on the view.

#include "calibration.h"
#include "fifowatch.h"
#include "videointerfacestub.h"
#include "dockpages/toolbarprocess.h"
#include "results/itemregistry.h"
#include "results/tableview.h"
#include "windowfixture.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "testfiles.h"
#include "views/graphicsview.h"
#include "framework/abstractbaseitem.h"

#include <QAction>
#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QLabel>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Runs a shell line; a missing tool fails the test that needs it.
QByteArray run(const QString& line, int* code = nullptr)
{
    // With pipefail a failure in an early stage of a pipe gives a nonzero code too, not just one
    // in the last stage. That matters for the xmllint pipe in documentRoundTrip.
    QProcess p;
    p.start(QStringLiteral("/bin/bash"),
            {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), line});
    p.waitForFinished(60000);
    // A shell ended by a signal is told as -1, so it cannot pass for a code of 0.
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The final newline is trimmed away, so callers compare with plain text such as "2".
    return p.readAllStandardOutput().trimmed();
}

QString quoted(const QString& path)
{
    // Holds for a path without a single quote of its own, which would end the quoting early.
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

const QString fixtureDocument = QStringLiteral(OPTRIX_TEST_DATA "/documents/lineandcircle.cvn");

// The rows of the results table as text, one line per row.
QStringList rowTexts()
{
    // Without a table or its grid the list stays empty, so a test that expects rows fails on its
    // size check and does not crash.
    QStringList rows;
    tableview* table = resultsTable();
    if (!table)
        return rows;
    QTableWidget* grid = table->findChild<QTableWidget*>();
    if (!grid)
        return rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        // Column 1 holds the item's number in this run, which the reader gives anew.
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (c == 1 ? QString() : grid->item(r, c) ? grid->item(r, c)->text() : QString());
        // Column 1 keeps its place as an empty cell, so the columns stay aligned and a caller can
        // cut out one by its position, as importedNamesStayDistinct does with column 0.
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Restores the file size limit a test lowered, whatever way the test ends.
struct FileSizeLimit
{
    // The limits as they stood before, both soft and hard, for the destructor to put back.
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        // Only the soft limit goes down. The hard one stays, so an ordinary user's process may
        // raise the soft limit again afterwards.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};

} // namespace

// Each test logs in a window of its own on a home folder that init sets up and cleanup takes down.
// Nothing waits for a person: file dialogs are answered from the queues below, and message boxes
// through m_answers, with what was asked kept in m_questions. A test queues its answers before the
// command that asks, then checks what was recorded.
class tst_DocumentCommands : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readPictures_data();
    void readPictures();
    void unreadablePicturesChangeNothing_data();
    void unreadablePicturesChangeNothing();
    void fifosAndDevicesRefused_data();
    void fifosAndDevicesRefused();
    void pictureMessagesSayWhy_data();
    void pictureMessagesSayWhy();
    void documentRoundTrip();
    void readingOverAnOpenDocument();
    void openingEmptiesTheUndeleteList_data();
    void openingEmptiesTheUndeleteList();
    void damagedDocumentsChangeNothing_data();
    void damagedDocumentsChangeNothing();
    void saveChangesQuestionBeforeReading_data();
    void saveChangesQuestionBeforeReading();
    void saveDocNamesAndProposals();
    void instantSavesAndSnapshotsNeverOverwrite();
    void imageFormatsAndQuality_data();
    void imageFormatsAndQuality();
    void failedImageWriteKeepsOldFile_data();
    void failedImageWriteKeepsOldFile();
    void liveVideoOffersOnlyOverlays();
    void importAddsItemsOnly();
    void importedNamesStayDistinct();
    void importedTextsFollowTheirRenamedItems();
    void recentFileEntries();
    void fileDialogSidebar();
    void droppedPictureBecomesUnderlay();
    void closingSavesWithTheQuestion();
    void pressesThatChangeNothingLeaveTheDocumentUnmodified_data();
    void pressesThatChangeNothingLeaveTheDocumentUnmodified();

private:
    QString home() const { return m_home->path(); }
    // Gives the path of the new picture, or an empty string when the convert tool fails, which
    // callers can test before they use it.
    QString makePicture(const QString& name, const QString& size = QStringLiteral("41x27"));
    QStringList warnings(const QString& title) const;

    // What each open dialog was called with, in the order of the calls, and the answers still to
    // be given. The four lists below do the same for save dialogs.
    QStringList m_openCaptions, m_openProposals, m_openFilters, m_openAnswers;
    QStringList m_saveCaptions, m_saveProposals, m_saveFilters, m_saveAnswers;
};

void tst_DocumentCommands::initTestCase()
{
    int code = 0;
    // The three commands are joined by &&, so one missing tool is enough for a nonzero code, and
    // the whole run stops here with a clear cause.
    run(QStringLiteral("convert -version && identify -version && xmllint --version"), &code);
    QCOMPARE(code, 0);
    QVERIFY(QFileInfo::exists(fixtureDocument));
}

void tst_DocumentCommands::init()
{
    setUpHome();
    // The lists are members and outlive a single data row. Without this, a dialog of one row would
    // be counted in the next, and an unused answer would be given there.
    for (QStringList* list : {&m_openCaptions, &m_openProposals, &m_openFilters, &m_openAnswers,
                              &m_saveCaptions, &m_saveProposals, &m_saveFilters, &m_saveAnswers})
        list->clear();
    setAskOpenFileHandler([this](const QString& caption, const QString& folder, const QString& filter) {
        m_openCaptions << caption;
        m_openProposals << folder;
        m_openFilters << filter;
        // An empty path is what a cancelled dialog returns, so a test that queues no answer
        // cancels.
        return m_openAnswers.isEmpty() ? QString() : m_openAnswers.takeFirst();
    });
    setAskSaveFileHandler([this](const QString& caption, const QString& proposal, const QString& filter) {
        m_saveCaptions << caption;
        m_saveProposals << proposal;
        m_saveFilters << filter;
        return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst();
    });
}

void tst_DocumentCommands::cleanup()
{
    tearDownHome();
    // Both handlers capture this object and its lists, so they are removed after each test and set
    // again by init.
    setAskOpenFileHandler({});
    setAskSaveFileHandler({});
}

QString tst_DocumentCommands::makePicture(const QString& name, const QString& size)
{
    const QString path = home() + QStringLiteral("/pictures/") + name;
    // The name may carry a folder of its own, such as early/first.png, so the parent of the
    // finished path is made and not just the pictures folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    int code = 0;
    run(QStringLiteral("convert -size %1 gradient:red-blue %2").arg(size, quoted(path)), &code);
    return code == 0 ? path : QString();
}

QStringList tst_DocumentCommands::warnings(const QString& title) const
{
    QStringList texts;
    // Questions with another title are left out, so a test can count one kind of message whatever
    // else was asked.
    for (const OperatorQuestion& q : m_questions)
        if (q.title == title)
            texts << q.text;
    return texts;
}

void tst_DocumentCommands::readPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << QStringLiteral("a.png");
    QTest::newRow("jpeg") << QStringLiteral("b.jpg");
    QTest::newRow("tiff") << QStringLiteral("c.tif");
    QTest::newRow("bmp") << QStringLiteral("d.bmp");
    QTest::newRow("upper-case suffix") << QStringLiteral("E.PNG");
}

void tst_DocumentCommands::readPictures()
{
    QFETCH(QString, name);
    auto window = logIn(QStringLiteral("Dora"));
    const QString path = makePicture(name);
    QVERIFY(!path.isEmpty());
    // The expected size comes from another program, so an error in the picture reading under test
    // cannot hide in both sides of the comparison.
    const QList<QByteArray> size = run(QStringLiteral("identify -format '%w %h' ") + quoted(path)).split(' ');
    QCOMPARE(size.size(), 2);
    const QSize expected(size.at(0).toInt(), size.at(1).toInt());

    window->readDoc(path);
    QCOMPARE(window->scene()->getUnderlayImage().size(), expected);
    QCOMPARE(window->processBar()->currentImage().size(), expected);
    QVERIFY(window->documentModified());
    QCOMPARE(window->currentFilePath(), path);
    QCOMPARE(window->recentFileList().value(0), path);
    QVERIFY(m_questions.isEmpty());

    // Reading the same file again must move or keep its entry in front and not add a second one.
    window->readDoc(path);
    QCOMPARE(window->recentFileList().count(path), 1);
    QCOMPARE(window->recentFileList().value(0), path);
    QCOMPARE(window->recentFileAction(0)->data().toString(), path);
    QVERIFY(window->recentFileAction(0)->isVisible());
}

void tst_DocumentCommands::unreadablePicturesChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text file") << QStringLiteral("notes.txt") << QByteArray("just some words\n");
    QTest::newRow("empty png") << QStringLiteral("empty.png") << QByteArray();
    // The length is given because the literal holds zero bytes, at which a plain construction
    // would stop. It adds up as 8 bytes of signature, 4 of length, 4 of type, 4 of width and 14
    // letters, 34 in all, so the file starts as a PNG and then breaks off inside its header.
    QTest::newRow("damaged png") << QStringLiteral("damaged.png")
                                 << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10garbagegarbage", 34);
    // The single dash tells the test to write no file, which sets this row apart from the empty
    // one above.
    QTest::newRow("missing file") << QStringLiteral("missing.png") << QByteArray("-");
}

// The picture is read before the existing-items question: a file that is no picture asks nothing,
// warns, and leaves the underlay, the items and the recent files as they were.
void tst_DocumentCommands::unreadablePicturesChangeNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    auto window = logIn(QStringLiteral("Dora"));
    // A document with two items is opened first, so there is an underlay, rows and a recent entry
    // that a failed read could spoil.
    window->readDoc(fixtureDocument);
    const QImage before = window->scene()->getUnderlayImage();
    const QStringList recentBefore = window->recentFileList();
    const QStringList rowsBefore = rowTexts();
    QCOMPARE(rowsBefore.size(), 2);
    const QString path = home() + QLatin1Char('/') + name;
    if (bytes != "-")
        QVERIFY(writeAll(path, bytes));
    // Drops whatever the first read may have asked, so the count below covers the failing read
    // alone.
    m_questions.clear();

    window->readDoc(path);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Loading file"));
    QVERIFY(m_questions.first().text.startsWith(QStringLiteral("Error loading file ") + path));
    QCOMPARE(window->scene()->getUnderlayImage(), before);
    QCOMPARE(rowTexts(), rowsBefore);
    QCOMPARE(window->recentFileList(), recentBefore);
    // The failed path must not become the current file, since the proposals for the next save are
    // made from it.
    QCOMPARE(window->currentFilePath(), fixtureDocument);
    QVERIFY(!window->documentModified());
}

void tst_DocumentCommands::fifosAndDevicesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target"); // empty: a FIFO; else what the name links to
    QTest::addColumn<QString>("way");
    QTest::newRow("FIFO .cvn, Read Doc") << "pipe.cvn" << "" << "read";
    QTest::newRow("FIFO .png, Read Doc") << "pipe.png" << "" << "read";
    QTest::newRow("FIFO .cvn, recent file") << "pipe.cvn" << "" << "recent";
    QTest::newRow("FIFO .png, dropped") << "pipe.png" << "" << "drop";
    QTest::newRow("/dev/null .cvn") << "null.cvn" << "/dev/null" << "read";
    QTest::newRow("/dev/zero .cvn") << "zero.cvn" << "/dev/zero" << "read";
    QTest::newRow("/dev/zero .png, recent file") << "zero.png" << "/dev/zero" << "recent";
    // The dot makes the test link to the home folder, so the name ends in .cvn while what lies
    // behind it is a directory.
    QTest::newRow("folder .cvn") << "folder.cvn" << "." << "read";
}

// A FIFO would hold the window in its open for ever, a device never ends: neither is opened, the
// operator is told why, and the work stays as it was.
void tst_DocumentCommands::fifosAndDevicesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, way);
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    const QImage before = window->scene()->getUnderlayImage();
    const QStringList rowsBefore = rowTexts();
    const QString path = home() + QLatin1Char('/') + name;
    if (target.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(target == QLatin1String(".") ? home() : target, path));
    // The watch is made just for a FIFO. For a link the pointer stays null, and the checks below
    // pass over it.
    std::unique_ptr<FifoWatch> watch(target.isEmpty() ? new FifoWatch(path) : nullptr);
    m_questions.clear();

    if (way == QLatin1String("read")) {
        window->readDoc(path);
    } else if (way == QLatin1String("recent")) {
        // The entry exists because the fixture document was read. Its path is swapped here, so the
        // trigger takes the recent-file route to the same refusal.
        window->recentFileAction(0)->setData(path);
        window->recentFileAction(0)->trigger();
    } else {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QWidget* viewport = window->mainView()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event afterwards can only be the work of whoever
        // handled it.
        enter.setAccepted(false);
        QApplication::sendEvent(viewport, &enter);
        // The view takes no drop of it: nothing is opened, nothing asked.
        QVERIFY(!enter.isAccepted());
        // Lets the event loop run for a moment, so that an opening put off until later would still
        // be seen by the checks below.
        QTest::qWait(50);
        QVERIFY(m_questions.isEmpty());
        QVERIFY(!watch || !watch->opened());
        QCOMPARE(window->currentFilePath(), fixtureDocument);
        return;
    }
    // Polls while events are handled, so a message that comes after the command has returned
    // counts as well.
    QTRY_COMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Loading file"));
    QVERIFY2(m_questions.first().text.contains(QStringLiteral("not a regular file")),
             qPrintable(m_questions.first().text));
    if (watch)
        QVERIFY(!watch->opened());
    QCOMPARE(window->scene()->getUnderlayImage(), before);
    QCOMPARE(rowTexts(), rowsBefore);
    QCOMPARE(window->currentFilePath(), fixtureDocument);
}

void tst_DocumentCommands::pictureMessagesSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content"); // "huge png", "jpeg", "cut jpeg" or "svg"
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("question"); // a part of the one warning; empty: none
    QTest::addColumn<QString>("status");   // a part of the status text; empty: no word on the format
    // The limit is asked of Qt and not written out, so the row still fits when the limit is set
    // differently.
    const QString limit = QStringLiteral("is larger than the %1 MB limit").arg(QImageReader::allocationLimit());
    QTest::newRow("over the size limit") << "huge.png" << "huge png" << false << limit << "";
    QTest::newRow("whole JPEG") << "whole.jpg" << "jpeg" << true << "" << "";
    // A cut JPEG still opens, with a warning, as the part that was read is worth showing. A
    // picture over the limit does not open.
    QTest::newRow("JPEG cut short") << "cut.jpg" << "cut jpeg" << true << "cut.jpg is incomplete" << "";
    QTest::newRow("SVG named .png") << "drawing.png" << "svg" << true << ""
                                    << "drawing.png is in the SVG format, not PNG as its name says";
    QTest::newRow("JPEG named .png") << "photo.png" << "jpeg" << true << ""
                                     << "photo.png is in the JPEG format, not PNG as its name says";
}

// A picture that is refused, incomplete or not what its name says is said to be so.
void tst_DocumentCommands::pictureMessagesSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(bool, opens);
    QFETCH(QString, question);
    QFETCH(QString, status);
    QByteArray bytes;
    if (content == QLatin1String("huge png")) {
        // A header of 30,000 x 30,000 RGB pixels, and a few bytes of data.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Raw data goes out without the length that a stream would put before a byte array. The
        // numbers that follow are big-endian, which is the stream's default and also what PNG asks
        // for.
        out.writeRawData("\x89PNG\r\n\x1a\n", 8);
        const auto chunk = [&out](const QByteArray& typeAndData) {
            // The checksum covers the chunk's type and data but not its length. It starts with all
            // bits set and is inverted at the end, as PNG lays down. With a wrong checksum the
            // file would be refused as damaged and the size limit never reached.
            quint32 crc = 0xFFFFFFFFu;
            for (const char c : typeAndData) {
                crc ^= quint8(c);
                // One round for each bit. The bracket with the subtraction is all ones when the
                // lowest bit is set and zero when it is not, so the polynomial is mixed in just
                // for a set bit.
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            // The length counts the data without the 4 letters of the type. The header chunk holds
            // 17 bytes here and is written as 13; the closing chunk holds its type alone and is
            // written as 0.
            out << quint32(typeAndData.size() - 4);
            out.writeRawData(typeAndData.constData(), int(typeAndData.size()));
            out << (crc ^ 0xFFFFFFFFu);
        };
        QByteArray header("IHDR");
        // Append mode puts the fields behind the four letters already there. A plain write would
        // start at the front and overwrite them.
        QDataStream fields(&header, QIODevice::Append);
        // Width, height, 8 bits a channel, colour type 2 for RGB, then zeros for compression,
        // filter and interlace. At 4 bytes a pixel in memory this asks for 3,600,000,000 bytes,
        // about 3433 MB, while the file itself stays tiny.
        fields << quint32(30000) << quint32(30000) << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
        chunk(header);
        // The length of 8 is needed because the last byte is zero: 4 letters of type and 4 bytes
        // of data.
        chunk(QByteArray("IDAT\x78\x9c\x03\x00", 8));
        chunk(QByteArray("IEND"));
    } else if (content == QLatin1String("svg")) {
        bytes = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>\n";
    } else {
        // A busy pattern gives the JPEG a good amount of picture data, so that the cut below falls
        // within the picture and not in its headers.
        QImage picture(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256));
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "JPEG", 90));
        // Keeps the first six tenths of the bytes: a file of 10,000 would end at 6,000. The
        // headers stand at the front and survive.
        if (content == QLatin1String("cut jpeg"))
            bytes.truncate(bytes.size() * 6 / 10);
    }
    auto window = logIn(QStringLiteral("Dora"));
    const QString path = home() + QLatin1Char('/') + name;
    QVERIFY(writeAll(path, bytes));
    m_questions.clear();
    window->readDoc(path);
    // Compares two truth values, so the same line checks that a good picture became the current
    // file and that a refused one did not.
    QCOMPARE(window->currentFilePath() == path, opens);
    if (question.isEmpty()) {
        QVERIFY(m_questions.isEmpty());
    } else {
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().icon, QMessageBox::Warning);
        QVERIFY2(m_questions.first().text.contains(question), qPrintable(m_questions.first().text));
    }
    const QString shown = window->findChild<QLabel*>(QStringLiteral("statusMessageLabel"))->text();
    // With no status expected, other words may stand in the label. It must just not claim that the
    // format differs from the name.
    if (status.isEmpty())
        QVERIFY2(!shown.contains(QStringLiteral("as its name says")), qPrintable(shown));
    else
        QVERIFY2(shown.contains(status), qPrintable(shown));
}

// A document read and saved again holds the same items, and opens with the same rows.
void tst_DocumentCommands::documentRoundTrip()
{
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    QVERIFY(m_questions.isEmpty());
    QVERIFY(!window->documentModified());
    QCOMPARE(window->currentFilePath(), fixtureDocument);
    const QStringList rows = rowTexts();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(window->scene()->getUnderlayImage().size(), QSize(320, 240));

    const QString saved = home() + QStringLiteral("/again.cvn");
    // An unmodified document is not written by saveDoc, so the flag is raised to make the save
    // happen.
    window->setDocumentModified(true);
    window->saveDoc(saved);
    QVERIFY(!window->documentModified());
    QCOMPARE(window->currentFilePath(), saved);
    auto items = [](const QString& path) {
        // The canonical form sorts attributes and evens out quoting, so two files that differ in
        // these alone compare as equal.
        return run(QStringLiteral("xmllint --xpath '//items' %1 | xmllint --c14n -").arg(quoted(path)));
    };
    const QByteArray original = items(fixtureDocument);
    // Without this, two failing runs would both give empty output and the comparison below would
    // pass.
    QVERIFY(original.contains("LineItem"));
    QCOMPARE(items(saved), original);
    QCOMPARE(run(QStringLiteral("xmllint --xpath 'count(//items/*)' ") + quoted(saved)), QByteArray("2"));

    auto second = std::unique_ptr<MainWindow>();
    // The first window goes before the second logs in, so the rows read below cannot be those of
    // the old window.
    window.reset();
    second = logIn(QStringLiteral("Dora"));
    second->readDoc(saved);
    QCOMPARE(rowTexts(), rows);
    QCOMPARE(second->recentFileList().value(0), saved);
}

// Read Doc over the same document, open with its items, rows and automatic texts, ends as a
// read into a fresh window does: the same rows in the same order, and nothing of the old
// document left in the scene, its index or the rows' registry.
void tst_DocumentCommands::readingOverAnOpenDocument()
{
    // The fixture's line and circle, 150 times over across the picture.
    QByteArray bytes = readAll(fixtureDocument);
    // The 7 is the length of the opening tag, so the offset points at the first byte of its
    // content. Were the tag missing, indexOf would give -1 and the sum 6, which the check below
    // catches.
    const qsizetype from = bytes.indexOf("<items>") + 7;
    const qsizetype to = bytes.indexOf("</items>");
    QVERIFY(from > 7 && to > from);
    const QByteArray pair = bytes.mid(from, to - from);
    QByteArray items;
    for (int i = 0; i < 150; ++i) {
        QByteArray copy = pair;
        // Shifts the line and gives both items names of their own: copy 12 starts at 12x200 and
        // holds Line12 and Circle12. Equal names would clash inside one document.
        copy.replace("start=\"30x200\"", QByteArray("start=\"") + QByteArray::number(i % 300) + "x200\"");
        copy.replace("guidname=\"LineItem0\"", "guidname=\"Line" + QByteArray::number(i) + "\"");
        copy.replace("guidname=\"CircleItem1\"", "guidname=\"Circle" + QByteArray::number(i) + "\"");
        items += copy;
    }
    bytes.replace(from, to - from, items);
    const QString path = home() + QStringLiteral("/many.cvn");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing flushes the buffered bytes to disk, which has to come before the window reads the
    // file.
    file.close();

    // What one reading leaves behind, counted from several sides: the rows, the overlay items,
    // everything in the scene, what the scene finds by area, and the entries of the registry. An
    // item removed from one place but left in another shows up as a difference between two of
    // these.
    struct Read
    {
        QStringList rows;
        qsizetype items = 0;
        qsizetype sceneItems = 0;
        qsizetype indexed = 0;
        int registered = 0;
    };
    // Both readings go through the same steps, so each count of the second can be compared with
    // that of the first.
    const auto readInto = [&path](MainWindow* window) {
        window->readDoc(path);
        // The automatic texts join the items.
        window->scene()->SceneSelect();
        window->scene()->SetAutoTextCommand();
        // Clears the selection made for the text command, so it cannot play a part in the next
        // reading or in the counts.
        window->scene()->clearSelection();
        // A plain processEvents leaves objects given to deleteLater alive, so their deletion is
        // sent by hand. Otherwise items on their way out would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        MesureScene* scene = window->scene();
        return Read{rowTexts(), scene->getOverlayItems().size(), scene->items().size(),
                    scene->items(scene->sceneRect()).size(), ItemRegistry::instance().rowItemCount()};
    };

    auto window = logIn(QStringLiteral("Dora"));
    // Entries an earlier window left read back as null; they are not this window's.
    const int registeredBefore = ItemRegistry::instance().rowItemCount();
    const Read fresh = readInto(window.get());
    // 150 copies of a line and a circle make 300 rows. Adding a text to each doubles the overlay
    // items to 600 but brings no rows.
    QCOMPARE(fresh.rows.size(), 300);
    QCOMPARE(fresh.items, 600); // each item and its text
    QCOMPARE(fresh.registered - registeredBefore, 300);
    // The texts changed the document, and a modified one would raise the save-changes question at
    // the next reading.
    window->setDocumentModified(false);
    const Read over = readInto(window.get());
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(over.rows, fresh.rows);
    QCOMPARE(over.items, fresh.items);
    QCOMPARE(over.sceneItems, fresh.sceneItems);
    QCOMPARE(over.indexed, fresh.indexed);
    // Both totals include the same entries from earlier windows, so they are compared directly.
    // Entries of the first reading that were not removed would make the second total larger.
    QCOMPARE(over.registered, fresh.registered);
}

void tst_DocumentCommands::openingEmptiesTheUndeleteList_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("document") << false;
    QTest::newRow("picture, items cleared") << true;
}

// Opening clears the scene through the deletion that keeps items for "Undelete": the old
// document's items must not come back into the new one.
void tst_DocumentCommands::openingEmptiesTheUndeleteList()
{
    QFETCH(bool, picture);
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    QCOMPARE(rowTexts().size(), 2);
    QCOMPARE(window->scene()->getOverlayItems().size(), 2);

    if (picture) {
        const QString path = makePicture(QStringLiteral("next.png"));
        QVERIFY(!path.isEmpty());
        // Queued before the reading, which asks what to do with the items already there.
        m_answers << QMessageBox::Yes; // "clear mesure items"
        window->readDoc(path);
        QCOMPARE(window->currentFilePath(), path);
    } else {
        window->readDoc(fixtureDocument);
    }
    // Finishes the deletions still pending, so the rows and items noted next are settled and a
    // later change can only come from Undelete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList rows = rowTexts();
    const qsizetype items = window->scene()->getOverlayItems().size();
    // The picture replaces the items, so no rows remain. The document brings its own two, so there
    // a wrongly restored item would raise the count above 2.
    QCOMPARE(rows.size(), picture ? 0 : 2);

    QAction* undelete = window->shortcutAction(QStringLiteral("Undelete"));
    QVERIFY(undelete);
    // With the list emptied, this must be a command without effect: the rows and the number of
    // items stay as noted.
    undelete->trigger();
    QCOMPARE(rowTexts(), rows);
    QCOMPARE(window->scene()->getOverlayItems().size(), items);
}

void tst_DocumentCommands::damagedDocumentsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = readAll(fixtureDocument);
    QTest::newRow("truncated") << whole.left(whole.size() / 2);
    // Well-formed XML whose root element is not that of a document, so it gets past the parser and
    // has to be refused for its content.
    QTest::newRow("calibration root")
        << QByteArray("<QuantivueCalib version=\"0.1\"><scene/></QuantivueCalib>");
    // The bytes follow a formula, beginning 13, 151, 38, so the row is the same in each run and a
    // failure can be repeated.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise;
}

void tst_DocumentCommands::damagedDocumentsChangeNothing()
{
    QFETCH(QByteArray, bytes);
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    const QImage underlay = window->scene()->getUnderlayImage();
    const QStringList rows = rowTexts();
    // The calibration is global and not part of the window, so a reading that fails halfway could
    // change it even if the scene were left alone.
    const double pixels = globalCalibration->pixelsPerCalibrationUnit;
    const QString calibrationName = globalCalibration->operationName;
    const QString path = home() + QStringLiteral("/bad.cvn");
    // Half a document, a foreign root or noise, all under a .cvn name, so the choice by suffix
    // leads to the document reader.
    QVERIFY(writeAll(path, bytes));
    m_questions.clear();

    window->readDoc(path);
    QCOMPARE(warnings(QStringLiteral("Loading file")).size(), 1);
    QVERIFY(warnings(QStringLiteral("Loading file"))
                .first()
                .startsWith(QStringLiteral("Error loading file ") + path));
    QCOMPARE(rowTexts(), rows);
    QCOMPARE(window->scene()->getUnderlayImage(), underlay);
    QCOMPARE(globalCalibration->pixelsPerCalibrationUnit, pixels);
    QCOMPARE(globalCalibration->operationName, calibrationName);
    QCOMPARE(window->currentFilePath(), fixtureDocument);
    // A file that failed to open must not be offered again among the recent ones.
    QVERIFY(!window->recentFileList().contains(path));
}

void tst_DocumentCommands::saveChangesQuestionBeforeReading_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs");
    QTest::addColumn<bool>("opens");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QString() << false;
    QTest::newRow("save, dialog cancelled") << int(QMessageBox::Save) << QString() << false;
    // The save fails here because the folder does not exist. The new file must then stay closed,
    // or the changes the operator wanted to keep would be lost.
    QTest::newRow("save into a missing folder")
        << int(QMessageBox::Save) << QStringLiteral("/nonexistent/dir/x.cvn") << false;
    QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("kept.cvn") << true;
    QTest::newRow("discard") << int(QMessageBox::Discard) << QString() << true;
}

void tst_DocumentCommands::saveChangesQuestionBeforeReading()
{
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, opens);
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    window->setDocumentModified(true);
    const QString picture = makePicture(QStringLiteral("next.png"));
    const QImage before = window->scene()->getUnderlayImage();
    // A path that starts with a slash is taken as it is, while a bare name such as kept.cvn is
    // placed below the test's home. An empty one queues nothing and so cancels the dialog.
    if (!saveAs.isEmpty())
        m_saveAnswers << (saveAs.startsWith(QLatin1Char('/')) ? saveAs : home() + QLatin1Char('/') + saveAs);
    // Answers are queued in the order of the questions: this one is for the save-changes question.
    // In rows that do not open the file, the answer queued next may stay unused.
    m_answers << QMessageBox::StandardButton(answer);
    // The existing-items question that follows keeps the items.
    m_answers << QMessageBox::No;

    window->readDoc(picture);
    QCOMPARE(m_questions.value(0).text,
             QStringLiteral("This document has been modified.\nDo you want to save your changes?"));
    // The new picture differs from the old underlay, so the underlay changes exactly when the file
    // was opened.
    QCOMPARE(window->scene()->getUnderlayImage() != before, opens);
    QCOMPARE(window->currentFilePath() == picture, opens);
    if (saveAs == QLatin1String("kept.cvn")) {
        // The items are counted in the saved file by another program, which shows that the save
        // was finished before the scene was given to the next file.
        QCOMPARE(run(QStringLiteral("xmllint --xpath 'count(//items/*)' ") + quoted(home() + "/kept.cvn")),
                 QByteArray("2"));
        QCOMPARE(m_questions.value(1).text,
                 QStringLiteral("There are existing mesure items, what do you want to do?"));
        QCOMPARE(rowTexts().size(), 2);
    }
}

void tst_DocumentCommands::saveDocNamesAndProposals()
{
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    // An unmodified document: saveDoc asks nothing and writes nothing.
    window->saveDoc(QString());
    QVERIFY(m_saveCaptions.isEmpty());

    window->setDocumentModified(true);
    // A foreign suffix is kept and the document's own is added, giving b.txt.cvn, so the file can
    // be opened again by its type.
    window->saveDoc(home() + QStringLiteral("/b.txt"));
    QVERIFY(QFileInfo::exists(home() + QStringLiteral("/b.txt.cvn")));
    QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/b.txt")));
    window->setDocumentModified(true);
    window->saveDoc(home() + QStringLiteral("/b.CVN"));
    // The folder is listed to see the name as it is spelt on disk. An upper-case suffix counts as
    // the document's own, so no second one is added.
    QVERIFY(QDir(home()).entryList(QDir::Files).contains(QStringLiteral("b.CVN")));
    QCOMPARE(window->currentFilePath(), home() + QStringLiteral("/b.CVN"));

    // The Save command always saves, with the dialog; a cancelled dialog writes nothing.
    QVERIFY(!window->documentModified());
    // No answer is queued, so the dialog is cancelled. What counts is that it was shown, although
    // the document is unmodified.
    window->opSaveDoc();
    QCOMPARE(m_saveCaptions, QStringList{QStringLiteral("Select Doc")});
    QCOMPARE(m_saveFilters, QStringList{QStringLiteral("Document files (*.cvn)")});
    // The proposal joins the user's document folder with the current file's name in lower case, so
    // b.CVN is proposed as b.cvn.
    QCOMPARE(m_saveProposals.first(), window->userSettings().docPath + QStringLiteral("/b.cvn"));

    const QString docPath = window->userSettings().docPath;
    const QString imagePath = window->userSettings().imagePath;
    struct Case
    {
        QString current, document, image;
    };
    // Each case gives the current file and the two names to be proposed. The folder and suffix are
    // dropped and the rest is lower-cased, a leading dot does not count as the start of a suffix,
    // and an empty path gives "untitled".
    for (const Case& c :
         {Case{"/pics/Part_A.PNG", "part_a.cvn", "part_a.png"},
          Case{"/x/.hidden", ".hidden.cvn", ".hidden.png"}, Case{"", "untitled.cvn", "untitled.png"}}) {
        window->setCurrentFile(c.current);
        m_saveProposals.clear();
        // Needed for the dialog to appear, since saveDoc with an empty name does nothing for an
        // unmodified document.
        window->setDocumentModified(true);
        window->saveDoc(QString());
        // Called by name through the meta-object, which does not depend on the access of the
        // method. Both dialogs are cancelled, so the list holds first the document's proposal and
        // then the image's.
        QMetaObject::invokeMethod(window.get(), "saveImage_Ex");
        QCOMPARE(m_saveProposals, (QStringList{docPath + "/" + c.document, imagePath + "/" + c.image}));
    }
    QCOMPARE(m_saveCaptions.last(), QStringLiteral("Select Image"));
    QCOMPARE(m_saveFilters.last(), QStringLiteral("Document files (*.png *jpg *jpeg *tif *tiff *bmp)"));
}

void tst_DocumentCommands::instantSavesAndSnapshotsNeverOverwrite()
{
    // The snapshot folder is named by the day the window was made; either side of midnight.
    const QDate madeBefore = QDate::currentDate();
    auto window = logIn(QStringLiteral("Dora"));
    const QDate madeAfter = QDate::currentDate();
    const QString docPath = window->userSettings().docPath;
    const QString imagePath = window->userSettings().imagePath;
    QSignalSpy saved(window.get(), &MainWindow::fileSaved);
    QSignalSpy snapshots(window.get(), &MainWindow::snapshotSaved);

    window->opInstantSave();
    QVERIFY(QFileInfo::exists(docPath + QStringLiteral("/untitled0.cvn")));
    // The number runs on from the document save just before, although folder and suffix differ:
    // untitled0.cvn is followed by untitled1.png.
    window->opInstantSaveImage();
    QVERIFY(QFileInfo::exists(imagePath + QStringLiteral("/untitled1.png")));
    // After two saves there is just one signal, and it carries the image's path, so the document
    // save did not send it.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.last().first().toString(), imagePath + QStringLiteral("/untitled1.png"));
    QCOMPARE(window->currentFilePath(), imagePath + QStringLiteral("/untitled1.png"));
    // A saved image does not hold the items as a document does, so the document still counts as
    // modified.
    QVERIFY(window->documentModified());
    // Takes the next number with a file of other content. The save must step over it to
    // untitled3.cvn and leave its bytes alone.
    QVERIFY(writeAll(docPath + QStringLiteral("/untitled2.cvn"), "mine"));
    window->opInstantSave();
    QCOMPARE(readAll(docPath + QStringLiteral("/untitled2.cvn")), QByteArray("mine"));
    QVERIFY(QFileInfo::exists(docPath + QStringLiteral("/untitled3.cvn")));

    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::darkGreen);
    const QString folder = window->snapshotFolder();
    const QString folderName = QFileInfo(folder).fileName();
    QVERIFY2(folderName == QStringLiteral("snap_") + madeAfter.toString(QStringLiteral("yyyy.MM.dd"))
                 || folderName == QStringLiteral("snap_") + madeBefore.toString(QStringLiteral("yyyy.MM.dd")),
             qPrintable(folderName));
    // Emptied so that the check after the snapshots can show that they do not set the current
    // file.
    window->setCurrentFile(QString());
    window->opSnapshot(&frame);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/snap0.png")));
    QVERIFY(writeAll(folder + QStringLiteral("/snap1.png"), "someone else's"));
    window->opSnapshot(&frame);
    QCOMPARE(readAll(folder + QStringLiteral("/snap1.png")), QByteArray("someone else's"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/snap2.png")));
    QCOMPARE(snapshots.size(), 2);
    // The signal carries the number and the path. The numbers are 0 and 2, as 1 was taken by the
    // file written between the two snapshots.
    QCOMPARE(snapshots.at(0).at(0).toInt(), 0);
    QCOMPARE(snapshots.at(1).at(0).toInt(), 2);
    QCOMPARE(snapshots.at(1).at(1).toString(), folder + QStringLiteral("/snap2.png"));
    QVERIFY(window->currentFilePath().isEmpty());

    QVERIFY(writeAll(imagePath + QStringLiteral("/snapshot0.png"), "old"));
    // Given a frame, the command saves that frame under a snapshot name and, unlike opSnapshot,
    // makes it the current file. Number 0 is taken, so it uses 1.
    window->opInstantSaveImage(&frame);
    QCOMPARE(readAll(imagePath + QStringLiteral("/snapshot0.png")), QByteArray("old"));
    QCOMPARE(window->currentFilePath(), imagePath + QStringLiteral("/snapshot1.png"));
    // The fresh window had no picture of this size, so 64 by 48 shows that the frame passed in was
    // the one written.
    QCOMPARE(run(QStringLiteral("identify -format '%w %h' ") + quoted(window->currentFilePath())),
             QByteArray("64 48"));
    QCOMPARE(saved.last().first().toString(), window->currentFilePath());
}

void tst_DocumentCommands::imageFormatsAndQuality_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpg, quality as set") << QStringLiteral("q.jpg") << 75 << QByteArray("JPEG");
    QTest::newRow("jpg, quality changed") << QStringLiteral("q90.jpg") << 90 << QByteArray("JPEG");
    QTest::newRow("jpeg") << QStringLiteral("q.jpeg") << 40 << QByteArray("JPEG");
    QTest::newRow("png") << QStringLiteral("p.png") << 40 << QByteArray("PNG");
    QTest::newRow("tiff") << QStringLiteral("t.tiff") << 40 << QByteArray("TIFF");
    // The identify tool names the common Windows bitmap BMP3, so that is the text to compare with.
    QTest::newRow("bmp") << QStringLiteral("b.bmp") << 40 << QByteArray("BMP3");
}

void tst_DocumentCommands::imageFormatsAndQuality()
{
    QFETCH(QString, name);
    QFETCH(int, quality);
    QFETCH(QByteArray, format);
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(makePicture(QStringLiteral("source.png"), QStringLiteral("120x80")));
    // The image save takes its JPEG quality from this setting. The last check reads it back from
    // the file with identify.
    window->userSettings().DevExtendFlags = quality;
    const QString path = home() + QLatin1Char('/') + name;
    QMetaObject::invokeMethod(window.get(), "saveImage", Q_ARG(QString, path));
    QVERIFY(m_questions.isEmpty());
    const QByteArray info = run(QStringLiteral("identify -format '%m %w %h %Q' ") + quoted(path));
    const QList<QByteArray> fields = info.split(' ');
    // A field that is missing reads as empty here, so a failed identify ends in a failed
    // comparison and not in an access out of range.
    QCOMPARE(fields.value(0), format);
    QCOMPARE(fields.value(1) + " " + fields.value(2), QByteArray("120 80"));
    // Checked for JPEG alone, as the other formats here do not store a quality that could be read
    // back.
    if (format == "JPEG")
        QCOMPARE(fields.value(3).toInt(), quality);
}

void tst_DocumentCommands::failedImageWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::newRow("missing folder") << false;
    QTest::newRow("file size limit") << true;
}

void tst_DocumentCommands::failedImageWriteKeepsOldFile()
{
    QFETCH(bool, sizeLimit);
    auto window = logIn(QStringLiteral("Dora"));
    // Noise compresses badly, so its file is far beyond the size limit below.
    run(QStringLiteral("convert -size 300x200 xc:gray +noise Random %1").arg(quoted(home() + "/noise.png")));
    window->readDoc(home() + QStringLiteral("/noise.png"));
    const QString path
        = sizeLimit ? home() + QStringLiteral("/old.png") : home() + QStringLiteral("/none/old.png");
    const QByteArray old("the old picture, kept byte for byte");
    if (sizeLimit)
        QVERIFY(writeAll(path, old));
    // Watches from here on, so the check for no signal covers just the failing save.
    QSignalSpy saved(window.get(), &MainWindow::fileSaved);
    const QString currentBefore = window->currentFilePath();
    m_questions.clear();
    {
        // Writing past the limit raises this signal, whose default action ends the process. When
        // it is ignored, the write returns an error, which is the case to be tested.
        std::signal(SIGXFSZ, SIG_IGN);
        // Lives until the end of this block, so the old limit is back before the checks below run
        // other programs and compare files.
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit)
            limit = std::make_unique<FileSizeLimit>(1024);
        QMetaObject::invokeMethod(window.get(), "saveImage", Q_ARG(QString, path));
    }
    QCOMPARE(saved.size(), 0);
    QCOMPARE(warnings(QStringLiteral("Saving Image")).size(), 1);
    QVERIFY(warnings(QStringLiteral("Saving Image")).first().contains(path));
    QCOMPARE(window->currentFilePath(), currentBefore);
    if (sizeLimit) {
        int code = -1;
        // The old text serves as a printf format within single quotes, so it must hold neither a
        // percent sign, a backslash nor a quote. Then cmp gives 0 only when each byte is equal.
        run(QStringLiteral("printf '%1' | cmp - %2").arg(QString::fromLatin1(old), quoted(path)), &code);
        QCOMPARE(code, 0);
        // The pattern would also match a half-written file beside the target, such as old.png with
        // something added. One entry means that only the old file is there.
        QCOMPARE(QDir(home()).entryList({QStringLiteral("old.png*")}, QDir::Files | QDir::Hidden).size(), 1);
    } else {
        // The save must not create the missing folder either.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    }
}

void tst_DocumentCommands::liveVideoOffersOnlyOverlays()
{
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    window->setDocumentModified(true);
    VideoInterfaceStub camera;
    window->setActiveVideo(&camera);
    // Both settings are needed for live video here: the window gets its source and the scene is
    // told that video is running.
    window->scene()->setVideoRunning(true);
    m_questions.clear();

    // The document is modified, yet nothing is asked. The dialog is cancelled by the empty queue,
    // so just its filter is looked at.
    window->opReadDoc();
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(m_openFilters, QStringList{QStringLiteral("Overlay-Image ( (*.dxf )")});

    const QString picture = makePicture(QStringLiteral("live.png"));
    // The recent-file route gets past the dialog's filter, so the command itself has to turn the
    // picture down while video runs.
    window->recentFileAction(0)->setData(picture);
    window->recentFileAction(0)->trigger();
    QCOMPARE(window->currentFilePath(), fixtureDocument);
    QVERIFY(m_questions.isEmpty());

    // A DXF overlay that cannot be read says so, with its path, and changes nothing.
    window->readDoc(home() + QStringLiteral("/plan.dxf"));
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().text.contains(home() + QStringLiteral("/plan.dxf")));
    QVERIFY(!window->scene()->dxfOverlay());
    QCOMPARE(window->currentFilePath(), fixtureDocument);
    // The camera is a local made after the window, so it is destroyed first. Taking it out here
    // keeps the window from holding a pointer to it.
    window->setActiveVideo(nullptr);
    window->scene()->setVideoRunning(false);
    // Without this, the next command would begin with the save-changes question.
    window->setDocumentModified(false);

    // Without live video the filter offers documents, DXF drawings and pictures.
    window->opReadDoc();
    QCOMPARE(m_openFilters.last(),
             QStringLiteral("Document-Image ( (*.cvn *.dxf *.png *.jpg *.jpeg *.tif *.tiff *.bmp)"));
    QCOMPARE(m_openCaptions.last(), QStringLiteral("Select file"));
    // The proposal takes the name from the current file but the folder from the user's settings,
    // not from where the fixture lies.
    QCOMPARE(m_openProposals.last(), window->userSettings().docPath + QStringLiteral("/lineandcircle.cvn"));
}

void tst_DocumentCommands::importAddsItemsOnly()
{
    auto window = logIn(QStringLiteral("Dora"));
    const QString picture = makePicture(QStringLiteral("base.png"));
    window->readDoc(picture);
    const QImage underlay = window->scene()->getUnderlayImage();
    // Reading a picture marks the document as modified. Cleared here, the flag can later show that
    // the import itself set it.
    window->setDocumentModified(false);

    // Neither a picture nor a DXF path brings items through this command, and both are passed over
    // without a message.
    window->importDoc(picture);
    window->importDoc(home() + QStringLiteral("/plan.dxf"));
    QCOMPARE(rowTexts().size(), 0);
    QVERIFY(m_questions.isEmpty());

    window->importDoc(fixtureDocument);
    QCOMPARE(rowTexts().size(), 2);
    QCOMPARE(window->scene()->getUnderlayImage(), underlay);
    QCOMPARE(window->currentFilePath(), picture);
    QVERIFY(window->documentModified());

    // Called without a path, the command asks for one in the dialog. The same two items are then
    // added again, so 2 rows become 4.
    m_openAnswers << fixtureDocument;
    window->importDoc();
    QCOMPARE(m_openFilters, QStringList{QStringLiteral("Document-Image ( (*cvn)")});
    QCOMPARE(rowTexts().size(), 4);
}

// A document imported into a scene holding the same names (twice): every item keeps a name of
// its own, a clashing one taking the "c" that Duplicate gives, and each row names its item.
void tst_DocumentCommands::importedNamesStayDistinct()
{
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    for (int i = 0; i < 2; ++i) {
        m_openAnswers << fixtureDocument;
        window->shortcutAction(QStringLiteral("ImportDoc"))->trigger();
    }
    QStringList names;
    // Children that are not graphics objects give a null pointer, which the cast passes on as
    // null, so they are skipped.
    for (QGraphicsItem* child : window->scene()->getOverlayItems())
        if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
            names << item->getGUIDname();
    // Sorted, so that the comparison does not depend on the order in which the scene lists its
    // items.
    names.sort();
    // LineItem0 stays with the item that was there first. The first import finds that name taken
    // and uses LineItem0c, and the second finds both taken and uses LineItem0cc.
    QCOMPARE(names, (QStringList{"CircleItem1", "CircleItem1c", "CircleItem1cc", "LineItem0", "LineItem0c",
                                 "LineItem0cc"}));
    QStringList rowNames;
    // The name is the first column, so the part before the first bar is compared with the names in
    // the scene.
    for (const QString& row : rowTexts())
        rowNames << row.section(QLatin1Char('|'), 0, 0);
    rowNames.sort();
    QCOMPARE(rowNames, names);
}

// A text written for an item follows that item's new name when both are imported again.
void tst_DocumentCommands::importedTextsFollowTheirRenamedItems()
{
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    // Collects the items anew at each call, since the text command and the imports add to the
    // scene in between.
    const auto baseItems = [&window] {
        QList<AbstractBaseItem*> found;
        for (QGraphicsItem* child : window->scene()->getOverlayItems())
            if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
                found << item;
        return found;
    };
    // Selects the line and deselects the rest, as the text command works on the selection. So the
    // saved document holds one text, written for the line.
    for (AbstractBaseItem* item : baseItems())
        item->setSelected(item->getGUIDname() == QLatin1String("LineItem0"));
    window->scene()->SetAutoTextCommand();
    const QString withText = home() + QStringLiteral("/withtext.cvn");
    window->saveDoc(withText);
    // Stops here if nothing was written, so a failed save is not taken for a fault in the linking
    // below.
    QVERIFY(QFileInfo::exists(withText));
    for (int i = 0; i < 2; ++i) {
        m_openAnswers << withText;
        window->shortcutAction(QStringLiteral("ImportDoc"))->trigger();
    }
    QStringList links;
    // A text tells by its link name which item it belongs to. Were a link left as it was in the
    // file, both imported texts would point at the first line.
    for (AbstractBaseItem* item : baseItems())
        if (item->getType() == QLatin1String("eTextItem"))
            links << item->linkName();
    links.sort();
    QCOMPARE(links, (QStringList{"LineItem0", "LineItem0c", "LineItem0cc"}));
}

// Six recent files of which the second is gone: entries 1 to 5 show the other five.
void tst_DocumentCommands::recentFileEntries()
{
    auto window = logIn(QStringLiteral("Dora"));
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << home() + QStringLiteral("/r%1.png").arg(i);
        QVERIFY(writeAll(paths.last(), "x"));
        // Appending adds at the end, so the list has the same order as the paths and can be
        // compared with them directly.
        window->appendRecentFile(paths.last());
    }
    QFile::remove(paths.at(1));
    paths.removeAt(1);
    // Removing the file changes nothing by itself. This call drops the entry whose file is gone
    // and moves the later ones up.
    window->updateRecentFileActions();
    QCOMPARE(window->recentFileList(), paths);
    for (int i = 0; i < 5; ++i) {
        QAction* action = window->recentFileAction(i);
        QVERIFY(action->isVisible());
        // The ampersand makes the digit the menu shortcut. With r1.png gone, the second entry
        // reads "&2 r2.png".
        QCOMPARE(action->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(paths.at(i)).fileName()));
        QCOMPARE(action->data().toString(), paths.at(i));
    }
    // Each entry reaches the read command.
    const QString picture = makePicture(QStringLiteral("chosen.png"));
    window->recentFileAction(2)->setData(picture);
    window->recentFileAction(2)->trigger();
    QCOMPARE(window->currentFilePath(), picture);
    // The file just read moves to the front, although it was opened through the third entry.
    QCOMPARE(window->recentFileAction(0)->text(), QStringLiteral("&1 chosen.png"));
}

void tst_DocumentCommands::fileDialogSidebar()
{
    const QString userPath = home() + QStringLiteral("/extra");
    QDir().mkpath(userPath);
    auto window = logIn(QStringLiteral("Dora"));
    // Built afresh at each call from the settings as they then are: the two user folders, the
    // extra one if asked for, then the standard places.
    auto expected = [&](bool withUser) {
        QList<QUrl> urls{QUrl::fromLocalFile(window->userSettings().docPath),
                         QUrl::fromLocalFile(window->userSettings().imagePath)};
        if (withUser)
            urls << QUrl::fromLocalFile(userPath);
        for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
                              QStandardPaths::MoviesLocation, QStandardPaths::DesktopLocation}) {
            const QUrl url = QUrl::fromLocalFile(QStandardPaths::writableLocation(location));
            // Two standard places can be the same folder on some systems, and the side bar shows
            // it once.
            if (!urls.contains(url))
                urls << url;
        }
        return urls;
    };
    // A new dialog shows what the program has left for later ones. Qt's own is asked for because a
    // native dialog offers no such list to read.
    auto current = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        return dialog.sidebarUrls();
    };
    // Filled once the window has been painted.
    window = shown(std::move(window));
    QVERIFY(window);
    QTRY_COMPARE(current(), expected(false));
    // Four slashes would come from a path that begins with two, which would not match the same
    // folder written properly.
    QVERIFY(!current().first().toString().startsWith(QStringLiteral("file:////")));

    // A picture read before the first paint: the side bar is filled first, so its folder stays.
    window.reset();
    const QString early = makePicture(QStringLiteral("early/first.png"));
    window = logIn(QStringLiteral("Dora"));
    window->readDoc(early);
    QCOMPARE(current(), expected(false) << QUrl::fromLocalFile(QFileInfo(early).absolutePath()));
    window = shown(std::move(window));
    QVERIFY(window);
    // Gives a second filling after the paint time to happen, so the check below can show that it
    // did not throw out the folder added before.
    QTest::qWait(50);
    QCOMPARE(current(), expected(false) << QUrl::fromLocalFile(QFileInfo(early).absolutePath()));

    window->userSettings().userPath = userPath;
    // The new setting is taken in when the side bar is filled again. The filling starts from the
    // beginning, so the folder added by the early picture is gone from the list.
    window->initFileDialogSidebar();
    QCOMPARE(current(), expected(true));

    // A folder a file was opened from joins once; the user's own folders are there already.
    const QString picture = makePicture(QStringLiteral("side.png"));
    window->readDoc(picture);
    window->readDoc(picture);
    QCOMPARE(current(), expected(true) << QUrl::fromLocalFile(QFileInfo(picture).absolutePath()));
    // A copy of the picture within a folder that is already listed, so opening it must add
    // nothing.
    QVERIFY(writeAll(userPath + QStringLiteral("/u.png"), readAll(picture)));
    window->readDoc(userPath + QStringLiteral("/u.png"));
    // The one extra entry is the pictures folder from before. A second would mean that the user's
    // folder was added twice.
    QCOMPARE(current().size(), expected(true).size() + 1);
}

void tst_DocumentCommands::droppedPictureBecomesUnderlay()
{
    auto window = logIn(QStringLiteral("Dora"));
    // The size differs from the default of makePicture, so it can be told from other underlays.
    const QString picture = makePicture(QStringLiteral("dropped.png"), QStringLiteral("77x55"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(picture)});
    QWidget* viewport = window->mainView()->viewport();
    // A drag enters before it drops, and the view has to accept it at this stage for a real drop
    // to follow.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Waits for the size, as the reading need not be finished when the drop event has been
    // handled.
    QTRY_COMPARE(window->scene()->getUnderlayImage().size(), QSize(77, 55));
    QCOMPARE(window->currentFilePath(), picture);
}

// "Save" in the closing question writes the document, and the window closes.
void tst_DocumentCommands::closingSavesWithTheQuestion()
{
    auto window = logIn(QStringLiteral("Dora"));
    window->readDoc(fixtureDocument);
    window->setDocumentModified(true);
    const QString path = home() + QStringLiteral("/closing.cvn");
    // Closing asks twice: first whether to save, answered here, then for the file name, answered
    // by the line below.
    m_answers << QMessageBox::Save;
    m_saveAnswers << path;
    window->show();
    QVERIFY(window->close());
    QVERIFY(window->cleanedUp());
    // The items are counted in the file itself, so a window that closes without writing would fail
    // here.
    QCOMPARE(run(QStringLiteral("xmllint --xpath 'count(//items/*)' ") + quoted(path)), QByteArray("2"));
}

void tst_DocumentCommands::pressesThatChangeNothingLeaveTheDocumentUnmodified_data()
{
    QTest::addColumn<bool>("savedFirst");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("modified");
    QTest::newRow("click on the empty view") << false << "empty" << false;
    QTest::newRow("click on the empty view after Ctrl+S") << true << "empty" << false;
    QTest::newRow("click selecting the line, then Ctrl+click adding the circle") << false << "select" << false;
    QTest::newRow("drag moving the line") << false << "move" << true;
    QTest::newRow("drag moving the line after Ctrl+S") << true << "move" << true;
    QTest::newRow("line drawn") << false << "draw" << true;
}

// Read Doc, then presses in the view, then closing: the save-changes question comes only after a
// press that changed an item. Asked after every click, it was learnt to be answered Discard.
void tst_DocumentCommands::pressesThatChangeNothingLeaveTheDocumentUnmodified()
{
    QFETCH(bool, savedFirst);
    QFETCH(QString, action);
    QFETCH(bool, modified);
    // The window has to be on screen for the presses, since their positions are worked out from
    // the view's real layout.
    auto window = shown(logIn(QStringLiteral("Dora")));
    QVERIFY(window);
    window->readDoc(fixtureDocument);
    QVERIFY(!window->documentModified());
    if (savedFirst) {
        // The save command asks for a name even when the document has one, so an answer must be
        // waiting.
        m_saveAnswers << home() + QStringLiteral("/saved.cvn");
        // Saving makes the new file the current one. The rows that save first check that presses
        // afterwards are judged in the same way.
        window->opSaveDoc();
        QVERIFY(QFileInfo::exists(home() + QStringLiteral("/saved.cvn")));
        QVERIFY(!window->documentModified());
    }
    GraphicsView* view = window->mainView();
    // Brings the view to its base scale, so that the drag covers the distance meant below and the
    // points keep clear of grips and labels.
    view->resetScale();
    QWidget* viewport = view->viewport();
    // Turns a scene position into the view's pixels, as the mouse events take these while the
    // items are placed in scene coordinates.
    const auto at = [view](double x, double y) { return view->mapFromScene(QPointF(x, y)); };
    AbstractBaseItem* line = nullptr;
    AbstractBaseItem* circle = nullptr;
    // Items are told apart by their class name, so the test needs no access to the classes
    // themselves.
    for (QGraphicsItem* item : window->scene()->items())
        if (auto* base = qobject_cast<AbstractBaseItem*>(item->toGraphicsObject())) {
            const QByteArray name = base->metaObject()->className();
            if (name == "LineItem")
                line = base;
            else if (name == "CircleItem")
                circle = base;
        }
    QVERIFY(line && circle);
    // Kept to measure the movement later, both for the drag and for the actions that must not move
    // the line.
    const QPointF linePos = line->pos();
    // On the line (30,200)-(280,40) a quarter along, away from its grips and its label; on the
    // circle's outline (centre (200,110), radius 45) at 225 degrees.
    const QPoint onLine = at(92.5, 160);
    // 45 divided by the root of 2 is about 31.8, so the point lies near (168.2, 141.8), to the
    // lower left of the centre because y grows downwards in the scene.
    const QPoint onCircle = at(200 - 45 / std::sqrt(2.0), 110 + 45 / std::sqrt(2.0));

    if (action == QLatin1String("empty")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(40, 40));
    } else if (action == QLatin1String("select")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onLine);
        QVERIFY(line->isSelected());
        // With Ctrl held, the circle joins the selection and the line stays in it. A plain click
        // on empty ground then clears both, and none of this may count as a change.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onCircle);
        QVERIFY(line->isSelected());
        QVERIFY(circle->isSelected());
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(40, 40));
        QVERIFY(!line->isSelected());
    } else if (action == QLatin1String("move")) {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onLine);
        // Two steps of 10 each way from the press at (92.5, 160). The half in each x is rounded
        // alike, so the whole distance stays at 20 by 20.
        for (const QPoint& to : {at(102.5, 170), at(112.5, 180)}) {
            // The event names no button as its cause but the left one as held down. The held
            // button is what makes this a drag and not a mere hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewport->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(112.5, 180));
        QCOMPARE(line->pos() - linePos, QPointF(20, 20));
    } else if (action == QLatin1String("draw")) {
        // Sends the toolbar's own signal, as if the line tool had been chosen there, without
        // looking for its button.
        emit window->processBar()->setSelect(QStringLiteral("LineItem"), 0);
        // Cleared after the tool is chosen, so a modified flag at the end can only come from the
        // drawing.
        window->setDocumentModified(false);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at(40, 40));
        QMouseEvent move(QEvent::MouseMove, QPointF(at(90, 40)), QPointF(viewport->mapToGlobal(at(90, 40))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(90, 40));
        // Two rows from the document and one for the new line.
        QCOMPARE(rowTexts().size(), 3);
    }
    // Clicks and the drawing of another line must leave this one where it was, so a click that
    // nudges an item by a pixel is caught here.
    if (action != QLatin1String("move"))
        QCOMPARE(line->pos(), linePos);
    QCOMPARE(window->documentModified(), modified);

    // Closing asks exactly when something changed.
    m_questions.clear();
    // In the rows without a change this answer stays unused, because no question may come.
    m_answers << QMessageBox::Discard;
    QVERIFY(window->close());
    // The question is counted as well as the flag, since it is the question that the operator
    // meets.
    QCOMPARE(m_questions.size(), modified ? 1 : 0);
    if (modified)
        QCOMPARE(m_questions.first().text,
                 QStringLiteral("This document has been modified.\nDo you want to save your changes?"));
}

QTEST_MAIN(tst_DocumentCommands)
#include "tst_documentcommands.moc"
