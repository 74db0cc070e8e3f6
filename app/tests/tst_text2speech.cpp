/*
 * Drives the speech window text2speech against a fake Qt speech plug-in that records every call it
 * gets, so no test but the last needs a real engine. main() puts the plug-in folder in the
 * environment before QApplication exists, and init() picks the engine by name before a test builds
 * its window. Tests then act on the widgets and read the effect from the engine's properties, from
 * its "calls" list, or from the questions that replace message boxes. The temporary folder is
 * shared by all tests of a run, so files written by one are still there for the next.
 */
#include "questionlog.h"
#include "shell/text2speech.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeechEngine>

#include <memory>

class tst_Text2Speech : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void slidersReachTheEngine_data();
    void slidersReachTheEngine();
    void buttonsFollowTheState_data();
    void buttonsFollowTheState();
    void voicesAndLanguages();
    void indexesOutsideTheListsAreIgnored();
    void openedFileIsSpoken();
    void savedTextAndAFailedSave();
    void realFliteWithoutSound();

private:
    std::unique_ptr<text2speech> makeWindow(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates));
    // The argument is ignored: the engine comes from one application property, so with two windows
    // alive this returns the engine made last, whichever window is passed.
    static QObject *fake(text2speech *newest);
    static QStringList calls(text2speech *window);

    QTemporaryDir m_folder;
    // Messages that the window would put to the operator land here; buttonsFollowTheState() and
    // savedTextAndAFailedSave() count them.
    QList<OperatorQuestion> m_questions;
};

void tst_Text2Speech::init()
{
    // Must come before makeWindow(), and is repeated for each test because realFliteWithoutSound()
    // overwrites the variable.
    qputenv("OPTRIX_SPEECH_ENGINE", "optrixfake");
    recordQuestions(m_questions);
}

void tst_Text2Speech::cleanup()
{
    // An empty handler ends the recording, so nothing is appended to m_questions once the test is
    // over.
    setAskOperatorHandler({});
}

std::unique_ptr<text2speech> tst_Text2Speech::makeWindow(const QLocale &locale)
{
    // The temporary folder is the window's text folder, which is why textFiles() lists the files
    // that openedFileIsSpoken() creates there.
    auto window = std::make_unique<text2speech>(nullptr, locale, m_folder.path(), false);
    return window;
}

// The newest window's engine.
QObject *tst_Text2Speech::fake(text2speech *)
{
    return qApp->property("optrixFakeSpeechEngine").value<QObject *>();
}

QStringList tst_Text2Speech::calls(text2speech *window)
{
    return fake(window)->property("calls").toStringList();
}

void tst_Text2Speech::slidersReachTheEngine_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("rate -10") << "rate" << -10 << -1.0;
    QTest::newRow("rate 10") << "rate" << 10 << 1.0;
    // Rate and pitch run from -10 to 10 in tenths, so 3 gives 3 / 10 = 0.3; volume runs from 0 to
    // 100 in hundredths, so 100 gives 1.0.
    QTest::newRow("rate 3") << "rate" << 3 << 0.3;
    QTest::newRow("pitch -10") << "pitch" << -10 << -1.0;
    QTest::newRow("pitch 10") << "pitch" << 10 << 1.0;
    QTest::newRow("volume 0") << "volume" << 0 << 0.0;
    QTest::newRow("volume 100") << "volume" << 100 << 1.0;
}

void tst_Text2Speech::slidersReachTheEngine()
{
    QFETCH(QString, slider);
    QFETCH(int, value);
    QFETCH(double, expected);
    auto window = makeWindow();
    QVERIFY(fake(window.get()));
    window->findChild<QSlider *>(slider)->setValue(value);
    // Reads the value back from the real QTextToSpeech object, not from the fake, so the whole
    // path from slider to engine is covered.
    const double got = slider == QLatin1String("rate") ? window->engine()->rate()
        : slider == QLatin1String("pitch")             ? window->engine()->pitch()
                                                       : window->engine()->volume();
    QCOMPARE(got, expected);
}

void tst_Text2Speech::buttonsFollowTheState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<int>("messages");
    // The states are stored as int because the fake's setFakeState takes an int; "messages" is the
    // number of questions the state must raise.
    QTest::newRow("Ready") << int(QTextToSpeech::Ready) << false << false << 0;
    QTest::newRow("Speaking") << int(QTextToSpeech::Speaking) << true << false << 0;
    QTest::newRow("Paused") << int(QTextToSpeech::Paused) << false << true << 0;
    // Once an error only disabled the buttons: now the engine's reason is shown.
    QTest::newRow("Error") << int(QTextToSpeech::Error) << false << false << 1;
}

void tst_Text2Speech::buttonsFollowTheState()
{
    QFETCH(int, state);
    auto window = makeWindow();
    // A fresh window has nothing to pause or resume; without this check the Ready row could pass
    // although the state change did nothing.
    QVERIFY(!window->pauseButton->isEnabled());
    QVERIFY(!window->resumeButton->isEnabled());
    // Makes the fake report the state by itself, as a device would, without any button being used.
    QMetaObject::invokeMethod(fake(window.get()), "setFakeState", Q_ARG(int, state));
    QTEST(window->pauseButton->isEnabled(), "pause");
    QTEST(window->resumeButton->isEnabled(), "resume");
    QVERIFY(window->stopButton->isEnabled());
    QTEST(int(m_questions.size()), "messages");
    if (!m_questions.isEmpty())
        QCOMPARE(m_questions.first().text, QStringLiteral("fake device gone"));

    // The buttons reach the engine.
    emit window->speakButton->pressed();
    emit window->pauseButton->pressed();
    emit window->resumeButton->pressed();
    emit window->stopButton->pressed();
    // Only the last four calls count, since building the window already made some. "say:" has no
    // text after it because the editor is still empty.
    QCOMPARE(calls(window.get()).mid(calls(window.get()).size() - 4),
             (QStringList{"say:", "pause", "resume", "stop"}));
}

void tst_Text2Speech::voicesAndLanguages()
{
    auto window = makeWindow();
    QCOMPARE(window->language->count(), 2);
    QCOMPARE(window->language->currentText(), QStringLiteral("English"));
    QCOMPARE(window->voice->count(), 2);
    QCOMPARE(window->voice->itemText(0), QStringLiteral("anna - Female - Adult"));
    QCOMPARE(window->voice->itemText(1), QStringLiteral("bob - Male - Child"));
    QCOMPARE(window->voice->currentIndex(), 1);  // the engine's current voice

    QSignalSpy changed(window.get(), &text2speech::langageChanged);
    window->language->setCurrentIndex(1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toLocale().language(), QLocale::German);
    // Retries while events run, so the test also holds if the voice list is refilled some time
    // after langageChanged was emitted.
    QTRY_COMPARE(window->voice->count(), 1);
    QCOMPARE(window->voice->itemText(0), QStringLiteral("klaus - Male - Senior"));

    // A locale the engine does not offer: its own is shown.
    auto other = makeWindow(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(other->language->currentText(), QStringLiteral("English"));
    QList<QVoice> voices;
    int index = -1;
    // Both arguments are outputs. The index starts at -1 so that the 0 expected below can only
    // come from voiceState().
    other->voiceState(voices, index);
    QCOMPARE(voices.size(), 2);
    QCOMPARE(index, 0);
}

// Once -1 from a refilled language box set an invalid locale on the engine.
void tst_Text2Speech::indexesOutsideTheListsAreIgnored()
{
    auto window = makeWindow();
    // Taken after construction, so the comparison further down shows that the four bad indexes
    // added no engine call at all.
    const QStringList before = calls(window.get());
    QSignalSpy changed(window.get(), &text2speech::langageChanged);
    window->languageSelected(-1);
    // The box has two languages, 0 and 1, so 2 is the first index past the end.
    window->languageSelected(2);
    window->voiceSelected(-1);
    window->voiceSelected(7);
    QCOMPARE(calls(window.get()), before);
    QCOMPARE(changed.size(), 0);
    // A valid index must still get through; otherwise a voiceSelected() that ignored everything
    // would pass too.
    window->voiceSelected(0);
    QCOMPARE(calls(window.get()).last(), QStringLiteral("voice:anna"));
}

void tst_Text2Speech::openedFileIsSpoken()
{
    QFile file(m_folder.filePath(QStringLiteral("hello.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Grüße aus der Werkstatt");
    file.close();
    // Opening for writing is enough to create an empty file, and the temporary QFile closes it
    // again. Alpha.TXT shows that the suffix is matched without regard to case, notes.md that
    // other suffixes are left out.
    QFile(m_folder.filePath(QStringLiteral("Alpha.TXT"))).open(QIODevice::WriteOnly);
    QFile(m_folder.filePath(QStringLiteral("notes.md"))).open(QIODevice::WriteOnly);
    auto window = makeWindow();
    QCOMPARE(window->textFiles(), (QStringList{"Alpha.TXT", "hello.txt"}));
    window->openExplicitWav(file.fileName());
    QCOMPARE(window->plainTextEdit->toPlainText(), QStringLiteral("Grüße aus der Werkstatt"));
    QCOMPARE(calls(window.get()).last(), QStringLiteral("say:Grüße aus der Werkstatt"));
    QVERIFY(window->pauseButton->isEnabled());

    // A file that cannot be read changes nothing.
    window->openExplicitWav(m_folder.filePath(QStringLiteral("missing.txt")));
    QCOMPARE(window->plainTextEdit->toPlainText(), QStringLiteral("Grüße aus der Werkstatt"));
    // A folder that does not exist gives an empty list, not the names of the previous folder.
    window->setTextFolder(m_folder.filePath(QStringLiteral("nowhere")));
    QVERIFY(window->textFiles().isEmpty());
}

// Once the file was truncated in place and a failed write said nothing.
void tst_Text2Speech::savedTextAndAFailedSave()
{
    auto window = makeWindow();
    const QString path = m_folder.filePath(QStringLiteral("out.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new text, so leftovers of the old content would show in the comparison.
    old.write("a much longer text that was here before");
    old.close();
    window->plainTextEdit->setPlainText(QStringLiteral("kurz ä"));
    window->saveExplicitWav(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // Compares raw bytes: the text is stored as UTF-8, where the a umlaut takes the two bytes c3
    // a4, with no byte order mark and no line end.
    QCOMPARE(old.readAll(), QByteArray("kurz \xc3\xa4"));
    old.close();
    QVERIFY(m_questions.isEmpty());

    // The parent folders do not exist, so the write must fail; the one message has to name the
    // file.
    window->saveExplicitWav(m_folder.filePath(QStringLiteral("no/such/folder/x.txt")));
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().text.contains(QStringLiteral("x.txt")));

    // A window that was never shown already counts as hidden, so without show() the Escape check
    // would prove nothing.
    window->show();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(window->isHidden());
}

void tst_Text2Speech::realFliteWithoutSound()
{
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("flite")))
        QSKIP("no flite engine");
    qputenv("OPTRIX_SPEECH_ENGINE", "flite");
    // Points the sound client at a socket that does not exist, so that playing fails in the same
    // way on machines with and without sound.
    qputenv("PULSE_SERVER", "unix:/nonexistent");
    auto window = makeWindow();
    QVERIFY(window->language->findText(QStringLiteral("English")) >= 0);
    QCOMPARE(window->language->currentData().toLocale().territory(), QLocale::UnitedStates);
    QVERIFY(window->voice->count() > 0);
    window->plainTextEdit->setPlainText(QStringLiteral("hello"));
    emit window->speakButton->pressed();
    // The failure arrives asynchronously from the engine, hence the long limit of 20 seconds; the
    // wait ends as soon as the state is reached.
    QTRY_COMPARE_WITH_TIMEOUT(window->engine()->state(), QTextToSpeech::Error, 20000);
    QVERIFY(!m_questions.isEmpty());
}

int main(int argc, char **argv)
{
    // The fake engine's folder before the application reads the plug-in path.
    qputenv("QT_PLUGIN_PATH", OPTRIX_FAKE_SPEECH_PLUGINS);
    QApplication app(argc, argv);
    tst_Text2Speech test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_text2speech.moc"
