/*
 * Drives the About dialog through its table of versions, its window form and its update check,
 * without a browser and with loopback addresses as the update site. The update tests put a local
 * port into OPTRIX_UPDATE_URL, start a BoxAnswerer and then call checkUpdates, which returns after
 * its message box has been answered. The order matters: the answerer's timer has to run before the
 * call, since the test itself is stuck inside it while the box is open. What a box showed is read
 * from the answerer's list, and which page was opened from the shared UrlRecorder, which cleanup()
 * empties between tests along with the environment variable.
 */
#include "shell/aboutdlg.h"
#include "shell/updatedescription.h"
#include "netclient.h"
#include "urlrecorder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A loopback port that nothing listens on.
int closedPort()
{
    // Port 0 lets the system pick a free port. Closing the server again leaves a number that was
    // free a moment ago, so a connection to it is refused at once instead of running into a
    // timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// What one message box showed, copied while it was open so that the test can still compare it
// after the box has closed.
struct Seen
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
    // Tells the two kinds of box apart: the question about a new version has no parent, while the
    // plain notices belong to the dialog.
    bool hasParent = false;
};

// Answers every message box that opens: records it, then clicks the button with the given text,
// or presses Escape when the text is empty.
class BoxAnswerer : public QObject
{
public:
    // Polls with a timer because a modal box runs its own event loop inside the call under test.
    // Timer events are still delivered in that loop, which is how the answer gets in.
    explicit BoxAnswerer(QString answer) : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start(20);
    }
    QList<Seen> seen;

private:
    // Looks at the active modal widget on each tick. Modal widgets that are not message boxes are
    // left alone, and a box is recorded before it is answered, so the record exists by the time
    // the blocked call returns.
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box may still be the active one at the next tick, so the last box is remembered and
        // not recorded or answered twice. The QPointer turns null when that box is destroyed, so a
        // later box at the same address still counts as new.
        if (!box || box == m_last)
            return;
        m_last = box;
        Seen s{box->windowTitle(), box->text(), box->textFormat(), {}, box->parentWidget() != nullptr};
        QPushButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            s.buttons << button->text();
            // The whole text has to match. An answer that matches no button, the empty one
            // included, leaves `chosen` null and ends in Escape.
            if (button->text() == m_answer)
                chosen = qobject_cast<QPushButton *>(button);
        }
        seen << s;
        if (chosen)
            chosen->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    }
    QString m_answer;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

} // namespace

class tst_AboutBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void versionsTable();
    void videoColumns_data();
    void videoColumns();
    void dialogShape();
    void updateCheck_data();
    void updateCheck();
    void fetchedTextIsShownAsText();
    void unreachableSite();
    void closedWhileWaiting();
    void revisions_data();
    void revisions();

private:
    // Lives as long as the test object, because the URL handlers registered in initTestCase()
    // point to it until cleanupTestCase() removes them.
    UrlRecorder m_recorder;
};

void tst_AboutBox::initTestCase()
{
    // A skip in initTestCase() leaves out the whole test class, not just one function.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed (scripts/setup.sh installs it)");
    // QDesktopServices calls the slot "open" by its name, so a page opened with either scheme ends
    // up in the recorder and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_recorder, "open");
}

void tst_AboutBox::cleanupTestCase()
{
    // The handlers are global to the process and hold a pointer to m_recorder, so they go before
    // the recorder does.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void tst_AboutBox::cleanup()
{
    // Runs after each data row as well, so a row that expects no opened page does not see the
    // address of the row before.
    m_recorder.urls.clear();
    qunsetenv("OPTRIX_UPDATE_URL");
}

void tst_AboutBox::versionsTable()
{
    // Column 0 holds the row labels and columns 1 to 4 one library each, so cellText(2, 3) is the
    // version of the third library.
    AboutDlg dialog;
    dialog.setupAbout();
    const QStringList column0{"Library:", "Name:", "Version:", "Build Date:", "Signature:"};
    for (int row = 0; row < 5; ++row)
        QCOMPARE(dialog.cellText(row, 0), column0.at(row));
    QCOMPARE(dialog.cellText(0, 1), QStringLiteral("Tools"));
    QCOMPARE(dialog.cellText(1, 1), QStringLiteral("GraphicsObjects"));
    QCOMPARE(dialog.cellText(2, 1), QStringLiteral("r01010"));
    QCOMPARE(dialog.cellText(3, 1), QStringLiteral("2020.01.13"));
    QCOMPARE(dialog.cellText(4, 1), QStringLiteral("Corvane"));
    QCOMPARE(dialog.cellText(0, 2), QStringLiteral("Analysis"));
    QCOMPARE(dialog.cellText(1, 2), QStringLiteral("+OpenCV"));
    QCOMPARE(dialog.cellText(2, 2), QStringLiteral("r01010"));
    QCOMPARE(dialog.cellText(0, 3), QStringLiteral("Report"));
    QCOMPARE(dialog.cellText(1, 3), QStringLiteral("CSV-XLS-PDF"));
    QCOMPARE(dialog.cellText(2, 3), QStringLiteral("r09900"));
    QCOMPARE(dialog.cellText(4, 3), QStringLiteral("Corvane"));
    QCOMPARE(dialog.cellText(0, 4), QStringLiteral("FrameWork"));
    QCOMPARE(dialog.cellText(1, 4), QStringLiteral("Qt"));
    // The toolkit this process runs on.
    QCOMPARE(dialog.cellText(2, 4), QString::fromLatin1(qVersion()));
    QVERIFY(dialog.cellText(2, 4).startsWith(QLatin1String("6.")));
}

void tst_AboutBox::videoColumns_data()
{
    // Plugins start at column 6, after an empty column 5, and at most 20 of them are shown. The
    // last filled column is therefore 5 + min(plugins, 20), or 4 without plugins. The placed
    // columns are max(8, 6 + min(plugins, 20)): one plugin gives 7 and so stays at 8, three give
    // 9, and 25 give 26 just as 20 do.
    QTest::addColumn<int>("plugins");
    QTest::addColumn<int>("lastFilled");
    QTest::addColumn<int>("placedColumns");
    QTest::newRow("none") << 0 << 4 << 8;
    QTest::newRow("one") << 1 << 6 << 8;
    QTest::newRow("three") << 3 << 8 << 9;
    QTest::newRow("twenty") << 20 << 25 << 26;
    QTest::newRow("twenty-five") << 25 << 25 << 26;
}

void tst_AboutBox::videoColumns()
{
    QFETCH(int, plugins);
    QFETCH(int, lastFilled);
    QFETCH(int, placedColumns);
    QList<QStringList> lists;
    // The four strings of a plugin go to rows 1 to 4 of its column; row 0 gets the heading "Video"
    // from the dialog.
    for (int k = 0; k < plugins; ++k)
        lists << QStringList{QStringLiteral("Cam%1").arg(k), QStringLiteral("r%1").arg(k), QStringLiteral("2021.01.01"),
                             QStringLiteral("Maker")};
    AboutDlg dialog;
    dialog.setVideoVersionLists(lists);
    dialog.setupAbout();
    // Text and placement are counted separately, because a cell can be placed without text: with
    // no plugins the last text is in column 4, yet 8 columns are placed.
    int last = -1;
    int placed = 0;
    for (int column = 0; column < AboutDlg::columnCount; ++column) {
        if (!dialog.cellText(0, column).isEmpty())
            last = column;
        placed += dialog.cellPlaced(0, column) ? 1 : 0;
    }
    QCOMPARE(last, lastFilled);
    QCOMPARE(placed, placedColumns);
    QVERIFY(dialog.cellText(0, 5).isEmpty());
    if (plugins > 0) {
        QCOMPARE(dialog.cellText(0, 6), QStringLiteral("Video"));
        QCOMPARE(dialog.cellText(1, 6), QStringLiteral("Cam0"));
        QCOMPARE(dialog.cellText(2, 6), QStringLiteral("r0"));
        // The last plugin shown sits in column 5 + min(plugins, 20). With 25 plugins that is
        // column 25 with Cam19, so Cam20 to Cam24 are the ones left out.
        QCOMPARE(dialog.cellText(4, 5 + qMin(plugins, 20)), QStringLiteral("Maker"));
        QCOMPARE(dialog.cellText(1, 5 + qMin(plugins, 20)), QStringLiteral("Cam%1").arg(qMin(plugins, 20) - 1));
    }
}

void tst_AboutBox::dialogShape()
{
    AboutDlg dialog;
    dialog.setupAbout();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    // This hint makes the title bar follow the individual button hints, which is what lets the
    // three above be absent.
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QStringList texts;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Optrix v1.04.00\nFebruary 22 2022\nCopyright (C) CORVANE. All rights reserved.")));
    QVERIFY(texts.contains(QStringLiteral("For support, please contact your local Brennax Sales Representative")));
    QPushButton *ok = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == QLatin1String("OK"))
            ok = button;
    QVERIFY(ok);
    QVERIFY(ok->isDefault());
    dialog.show();
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_AboutBox::updateCheck_data()
{
    // `answer` is the button to click, and an empty one means Escape. `asked` tells whether the
    // question about a new version appears instead of the notice, and `opened` whether the update
    // site is visited.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    // The installed revision is r10400, so r10401 is the smallest one that counts as newer.
    const QByteArray newer = "<updates lastVersion=\"r10401\"><description>Faster</description><date>2023-01-02</date>"
                             "<changes><item>One</item><item>Two</item></changes></updates>";
    QTest::newRow("newer, YES") << newer << "YES" << true << true;
    QTest::newRow("newer, NO") << newer << "NO" << true << false;
    QTest::newRow("newer, Escape") << newer << "" << true << false;
    // The root element has another name here and is still accepted: the attribute lastVersion
    // decides. The rows below without a usable revision, even the reply that is not XML, lead to
    // the same notice as an equal or older one.
    QTest::newRow("same") << QByteArray("<u lastVersion=\"r10400\"/>") << "OK" << false << false;
    QTest::newRow("older") << QByteArray("<u lastVersion=\"r09900\"/>") << "OK" << false << false;
    QTest::newRow("one character") << QByteArray("<u lastVersion=\"x\"/>") << "OK" << false << false;
    QTest::newRow("empty") << QByteArray("<u lastVersion=\"\"/>") << "OK" << false << false;
    QTest::newRow("absent") << QByteArray("<u><description>d</description></u>") << "OK" << false << false;
    QTest::newRow("not XML") << QByteArray("r10401 is out") << "OK" << false << false;
}

void tst_AboutBox::updateCheck()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    Responder responder(QStringLiteral("200"), reply);
    QVERIFY(responder.port() > 0);
    // The port differs from run to run, so the address can be built only after the responder has
    // one.
    qputenv("OPTRIX_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/updates.xml").arg(responder.port()).toLatin1());
    AboutDlg dialog;
    dialog.setupAbout();
    BoxAnswerer answerer(answer);
    // Calling by name also proves that checkUpdates can be reached through the meta-object. Both
    // objects live in one thread, so the call is direct and the box has been answered when it
    // returns.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "checkUpdates"));
    QCOMPARE(answerer.seen.size(), 1);
    const Seen seen = answerer.seen.first();
    if (asked) {
        QCOMPARE(seen.title, QStringLiteral("New version of Quantivue"));
        QCOMPARE(seen.buttons, (QStringList{"YES", "NO"}));
        QVERIFY(!seen.hasParent);
        // The text is compared as a whole: installed revision, fetched revision and date,
        // description, the changes as a list, then the link to the update site.
        QCOMPARE(seen.text, QStringLiteral("Your installed version of Quantivue is r10400<b><br>An updated version "
                                           "(r10401, from 2023-01-02) is available!</b><br><br>Faster<ul><li>One</li>"
                                           "<li>Two</li></ul>Open update site using following link ?:<br><a href=\""
                                           "https://updates.corvane.example/optrix/\">https://updates.corvane.example/"
                                           "optrix/</a>"));
    } else {
        QCOMPARE(seen.title, QStringLiteral("WARNING"));
        QCOMPARE(seen.text, QStringLiteral("No Update available"));
        QVERIFY(seen.hasParent);
    }
    if (opened)
        QCOMPARE(m_recorder.urls, (QList<QUrl>{QUrl(QStringLiteral("https://updates.corvane.example/optrix/"))}));
    else
        QVERIFY(m_recorder.urls.isEmpty());
}

void tst_AboutBox::fetchedTextIsShownAsText()
{
    // The markup is escaped once for XML, so the parser hands the dialog real tags such as <img>.
    // The dialog has to escape them a second time before they go into its own rich text.
    const QByteArray reply = "<u lastVersion=\"r10500\"><description>&lt;img src=\"http://127.0.0.1:9/x.png\"&gt;&lt;a "
                             "href=\"file:///etc/passwd\"&gt;here&lt;/a&gt;</description><date>&lt;b&gt;</date>"
                             "<changes><item>&lt;script&gt;x&lt;/script&gt;</item></changes></u>";
    Responder responder(QStringLiteral("200"), reply);
    qputenv("OPTRIX_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/updates.xml").arg(responder.port()).toLatin1());
    AboutDlg dialog;
    dialog.setupAbout();
    BoxAnswerer answerer(QStringLiteral("YES"));
    dialog.checkUpdates();
    QCOMPARE(answerer.seen.size(), 1);
    const QString text = answerer.seen.first().text;
    QVERIFY(text.contains(QLatin1String("&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;")));
    QVERIFY(text.contains(QLatin1String("from &lt;b&gt;)")));
    QVERIFY(text.contains(QLatin1String("<li>&lt;script&gt;x&lt;/script&gt;</li>")));
    QVERIFY(!text.contains(QLatin1String("<img")));
    // The one link target in the box is the update site; a fetched href must not become a second
    // one.
    QVERIFY(!text.contains(QLatin1String("href=\"file:")));
    // The rendered text shows the markup as characters.
    QTextDocument document;
    document.setHtml(text);
    QVERIFY(document.toPlainText().contains(QLatin1String("<img src=\"http://127.0.0.1:9/x.png\">")));
    // YES opens the dialog's fixed address, whatever addresses the reply contains.
    QCOMPARE(m_recorder.urls, (QList<QUrl>{QUrl(AboutDlg::updateSiteAddress())}));
}

void tst_AboutBox::unreachableSite()
{
    qputenv("OPTRIX_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/updates.xml").arg(closedPort()).toLatin1());
    AboutDlg dialog;
    dialog.setupAbout();
    BoxAnswerer answerer(QStringLiteral("OK"));
    dialog.checkUpdates();
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().title, QStringLiteral("update"));
    QCOMPARE(answerer.seen.first().text, QStringLiteral("Update site unreachable"));
    QVERIFY(answerer.seen.first().hasParent);
}

void tst_AboutBox::closedWhileWaiting()
{
    Responder responder(QStringLiteral("silent"), QByteArray());
    QVERIFY(responder.port() > 0);
    qputenv("OPTRIX_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/updates.xml").arg(responder.port()).toLatin1());
    // Created on the heap because the timer below deletes it during the check. The QPointer shows
    // afterwards that it is gone.
    QPointer<AboutDlg> dialog = new AboutDlg;
    dialog->setupAbout();
    BoxAnswerer answerer(QStringLiteral("OK"));
    // Fires inside the event loop that checkUpdates runs while it waits, so the dialog is
    // destroyed with its own method still on the stack.
    QTimer::singleShot(300, dialog.data(), [&dialog] { delete dialog.data(); });
    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(dialog.data(), "checkUpdates");
    QVERIFY(!dialog);
    // The dialog goes after 300 ms, but the call still waits its three seconds. It must then
    // return without touching the dialog and without opening a box.
    QVERIFY(clock.elapsed() >= 3000);
    QVERIFY(answerer.seen.isEmpty());
}

void tst_AboutBox::revisions_data()
{
    // Compared with r10400. A revision counts when it is a lower-case r followed by digits and
    // nothing else; the last row has a number beyond the 32-bit integer range and is refused
    // rather than wrapped round.
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("newer");
    QTest::newRow("next") << "r10401" << true;
    QTest::newRow("much later") << "r123456" << true;
    QTest::newRow("same") << "r10400" << false;
    QTest::newRow("older") << "r09900" << false;
    QTest::newRow("upper case") << "R10401" << false;
    QTest::newRow("trailing text") << "r10401b" << false;
    QTest::newRow("blank inside") << "r 10401" << false;
    QTest::newRow("huge") << "r99999999999999" << false;
}

void tst_AboutBox::revisions()
{
    QFETCH(QString, latest);
    QFETCH(bool, newer);
    QCOMPARE(isNewerRevision(latest, AboutDlg::ownRevision()), newer);
}

QTEST_MAIN(tst_AboutBox)
#include "tst_aboutbox.moc"
