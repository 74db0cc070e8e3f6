/*
 * Publishes the scene as a JPEG over HTTP, fetches it with curl and compares the decoded pixels
 * with the scene's own images. The server runs in the thread of the tests, so programs that talk
 * to it go through runServing, which keeps events flowing; a blocking wait would leave curl
 * without an answer. The port is fixed at 8080, so it has to be free when a test starts, apart
 * from the one that occupies it on purpose. Without curl or python3 the whole run is skipped.
 */
#include "boxitem.h"
#include "dockpages/toolbarprocess.h"
#include "menuentries.h"
#include "windowfixture.h"
#include "scene/mesurescene.h"
#include "streamserver.h"

#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

// Runs a program while this thread keeps serving: the server under test lives here.
QByteArray runServing(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForStarted(5000);
    QElapsedTimer clock;
    clock.start();
    // qWait processes events, which serves the request and also lets QProcess notice that the
    // program has ended. The loop gives up after 20 seconds.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 20000)
        QTest::qWait(10);
    // -1 marks a program that was still running at the limit; QProcess kills it when it goes out
    // of scope.
    if (exitCode)
        *exitCode = process.state() == QProcess::NotRunning ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// The JPEG part of an answer from the server on port 8080, through curl; empty when none.
QByteArray fetchPart()
{
    int code = -1;
    const QByteArray answer = runServing(QStringLiteral("curl"), {QStringLiteral("--http1.0"), QStringLiteral("-s"),
                                                                 QStringLiteral("http://127.0.0.1:8080/")},
                                         &code);
    // The blank line ends the part's headers; the picture starts four bytes later.
    const qsizetype start = answer.indexOf("\r\n\r\n");
    if (code != 0 || start < 0 || !answer.startsWith("--boundary\r\nContent-Type: image/jpeg\r\n"))
        return QByteArray();
    const QByteArray body = answer.mid(start + 4);
    // 16 is the length of "Content-Length: ", so this is the position of the first digit.
    const qsizetype lengthAt = answer.indexOf("Content-Length: ") + 16;
    // All text up to the blank line is read as one number, so Content-Length must be the last
    // header; anything after it would give 0. The body must have exactly that size, so trailing
    // bytes are refused too.
    if (answer.mid(lengthAt, start - lengthAt).toLongLong() != body.size())
        return QByteArray();
    return body;
}

// Mean absolute difference per channel, decoded by OpenCV; huge when sizes differ.
double meanDifference(const QByteArray &jpeg, const QImage &reference)
{
    if (jpeg.isEmpty())
        return 1e9;
    // Both matrices only wrap existing memory, so the byte array and the image have to stay alive
    // while they are used. The const_cast is there because the constructor wants a writable
    // pointer; the data is only read.
    const cv::Mat encoded(1, int(jpeg.size()), CV_8UC1, const_cast<char *>(jpeg.constData()));
    const cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_COLOR);
    // OpenCV decodes to blue, green, red order, so the reference is swapped to match.
    const QImage rgb = reference.convertToFormat(QImage::Format_RGB888).rgbSwapped();
    // QImage pads its rows to multiples of four bytes, so the real row length is passed along.
    const cv::Mat expected(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                           size_t(rgb.bytesPerLine()));
    if (decoded.empty() || decoded.size() != expected.size())
        return 1e9;
    const cv::Scalar mean = cv::mean(cv::abs(decoded - expected) + cv::abs(expected - decoded));
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// A smooth picture: JPEG keeps it close.
QImage gradient()
{
    QImage image(320, 240, QImage::Format_RGB32);
    // Red grows with x and green with y, for example x = 160 gives 160 * 255 / 320 = 127. Blue
    // stays at 128, so swapped channels or a flipped picture would show in the comparison.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 240, 128));
    return image;
}

} // namespace

class tst_StreamHttp : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void publishesUnderlayOrFlattened();
    void takenPortIsShownAndRetried();
    void cleanUpStopsTheServer();
    void saveButtonPublishes();
};

void tst_StreamHttp::initTestCase()
{
    // A skip in initTestCase skips all tests of the class.
    for (const char *program : {"curl", "python3"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(program))));
}

void tst_StreamHttp::init()
{
    setUpHome();
}

void tst_StreamHttp::cleanup()
{
    tearDownHome();
}

void tst_StreamHttp::publishesUnderlayOrFlattened()
{
    auto window = logIn(QStringLiteral("Ann"));
    QVERIFY(!window->streamServer());
    const QImage underlay = gradient();
    window->scene()->setUnderlayImage(&underlay);
    window->scene()->addPrimitive(new BoxItem(QRectF(40, 40, 120, 80), Qt::red));

    // 5 publishes the picture with the items drawn on it, 4 the underlay alone. The first call
    // also starts the server.
    window->streamHTTP(5);
    QVERIFY(window->streamServer());
    QVERIFY(window->streamServer()->isListening());
    QCOMPARE(window->streamServer()->serverPort(), quint16(8080));
    const QImage flattened = window->scene()->getFlattenQImage();
    const QImage bare = window->scene()->getUnderlayImage();
    // Checks the helper itself: an empty part counts as far off, so a failed fetch cannot pass a
    // "< 3" check. It would pass "> 10", which is why emptiness is checked separately below.
    QVERIFY(meanDifference(QByteArray(), bare) > 1e8);
    const QByteArray withItems = fetchPart();
    QVERIFY(!withItems.isEmpty());
    QVERIFY2(meanDifference(withItems, flattened) < 3, QByteArray::number(meanDifference(withItems, flattened)));
    // Matching one image is not enough: the picture must also differ clearly from the other, or
    // the two modes could not be told apart.
    QVERIFY(meanDifference(withItems, bare) > 10);

    // The server is already running here, so this call has to replace the published picture.
    window->streamHTTP(4);
    const QByteArray withoutItems = fetchPart();
    QVERIFY2(meanDifference(withoutItems, bare) < 3, QByteArray::number(meanDifference(withoutItems, bare)));
    QVERIFY(meanDifference(withoutItems, flattened) > 10);
    // Quality 75, as peers expect.
    if (!QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(withoutItems);
        // Closing writes the data out for the other program; the file stays on disk until the
        // object is destroyed.
        file.close();
        QCOMPARE(runServing(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), file.fileName()}),
                 QByteArray("75"));
    }
}

void tst_StreamHttp::takenPortIsShownAndRetried()
{
    auto window = logIn(QStringLiteral("Ann"));
    auto *holder = new QProcess(this);
    holder->start(QStringLiteral("python3"), {QStringLiteral(HOLDPORT_SCRIPT), QStringLiteral("8080")});
    // The script prints the port once it has it; waiting for that line keeps streamHTTP from
    // getting there first.
    QVERIFY(holder->waitForReadyRead(15000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("8080"));

    window->streamHTTP(5);
    // A failed start leaves no server behind, so the next call can try again.
    QVERIFY(!window->streamServer());
    auto *status = window->findChild<QLabel *>(QStringLiteral("statusMessageLabel"));
    QVERIFY(status);
    QCOMPARE(status->text(), QStringLiteral("HTTP server: port 8080 unavailable"));

    // The script ends when its input is closed, which frees the port.
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
    delete holder;
    window->streamHTTP(5);
    QVERIFY(window->streamServer());
    QVERIFY(!fetchPart().isEmpty());
}

void tst_StreamHttp::cleanUpStopsTheServer()
{
    auto window = logIn(QStringLiteral("Ann"));
    window->streamHTTP(4);
    QVERIFY(window->streamServer());
    window->CleanUP();
    QVERIFY(!window->streamServer());
    // With nobody listening, curl ends with an error code and fetchPart returns an empty array.
    QVERIFY(fetchPart().isEmpty());
}

void tst_StreamHttp::saveButtonPublishes()
{
    // The operator's way: "HTTP Image" in the saving menu, then the save button.
    auto window = logIn(QStringLiteral("Ann"));
    ToolBarProcess *panel = window->processBar();
    QVERIFY(panel);
    const QImage underlay = gradient();
    window->scene()->setUnderlayImage(&underlay);
    QAction *http = entry(panel->savingMenu(), QStringLiteral("HTTP Image"));
    QVERIFY(http);
    http->trigger();
    // Choosing the menu entry only selects the target; the address appears after the save button.
    // isHidden looks at the label's own flag and does not depend on whether the window is shown.
    QVERIFY(panel->labelIP->isHidden());
    QTest::mouseClick(panel->toolButtonSAVE, Qt::LeftButton);
    QVERIFY(!panel->labelIP->isHidden());
    QVERIFY(panel->labelIP->text().startsWith(QLatin1String("Wifi address: ")));
    const QByteArray jpeg = fetchPart();
    QVERIFY(!jpeg.isEmpty());
    // The skip comes after the main checks, so without identify only the format and size stay
    // unchecked.
    if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        QSKIP("identify is not installed (scripts/setup.sh installs it)");
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(jpeg);
    file.close();
    QCOMPARE(runServing(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), file.fileName()}),
             QByteArray("JPEG 320 240"));
}

QTEST_MAIN(tst_StreamHttp)
#include "tst_streamhttp.moc"
