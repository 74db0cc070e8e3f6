/*
 * Shows a dialog that speaks typed or loaded text through Qt's speech engine. The constructor
 * makes the engine, builds the form, fills the language box and matches it to a locale, and then
 * connects the sliders and buttons. From there the controls drive the engine, while its state and
 * locale signals drive the buttons and the voice list. The voice box and m_voices run in parallel:
 * row i of the box is voice i of the list. The files opened and saved hold plain text, whatever
 * the "Wav" in the method names suggests.
 */
#include "text2speech.h"

#include "safesave.h"
#include "scene/askoperator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

const char kFilter[] = "speech ( (*.txt)";

} // namespace

// An engine named in OPTRIX_SPEECH_ENGINE is used as given, with no fallback. Otherwise Qt's
// default is tried, and flite replaces it when the default comes up in the Error state and flite
// is available. The result is never null but may still be in error, so callers look at state().
// With a null parent the caller owns it.
QTextToSpeech *text2speech::createEngine(QObject *parent)
{
    const QString named = qEnvironmentVariable("OPTRIX_SPEECH_ENGINE");
    if (!named.isEmpty())
        return new QTextToSpeech(named, parent);
    auto *speech = new QTextToSpeech(parent);
    if (speech->state() == QTextToSpeech::Error && QTextToSpeech::availableEngines().contains(QStringLiteral("flite"))) {
        delete speech;
        speech = new QTextToSpeech(QStringLiteral("flite"), parent);
    }
    return speech;
}

text2speech::text2speech(QWidget *parent, QLocale locale, QString folder, bool modal)
    : QDialog(parent)
    , m_speech(createEngine(nullptr))
{
    buildForm();
    setModal(modal);
    // setWindowFlags() hides a window that is already visible, so the flags are set here, before
    // the dialog is first shown.
    setWindowFlags((windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint))
                   | Qt::CustomizeWindowHint);
    m_folder = folder;
    const QLocale engineLocale = m_speech->locale();

    fillLanguages(locale.name());
    // fillLanguages() leaves the index at -1 when no entry has the name asked for, so the index
    // doubles as the test for a match.
    if (language->currentIndex() >= 0) {
        localeChanged(locale);
    } else {
        // The engine does not offer the locale asked for: its own instead.
        fillLanguages(engineLocale.name());
        localeChanged(engineLocale);
    }
    checkBoxUSE->setEnabled(false);

    connect(toolButtonLINK, &QToolButton::pressed, this, &text2speech::listElements);
    connect(toolButtonOPEN, &QToolButton::pressed, this, &text2speech::openWav);
    connect(toolButtonSAVE, &QToolButton::pressed, this, &text2speech::saveWav);
    connect(speakButton, &QPushButton::pressed, this, &text2speech::speak);
    connect(stopButton, &QPushButton::pressed, m_speech, [this] { m_speech->stop(); });
    connect(pauseButton, &QPushButton::pressed, m_speech, [this] { m_speech->pause(); });
    connect(resumeButton, &QPushButton::pressed, m_speech, [this] { m_speech->resume(); });
    connect(pitch, &QSlider::valueChanged, this, &text2speech::setPitch);
    connect(rate, &QSlider::valueChanged, this, &text2speech::setRate);
    // The slider's 0 to 100 becomes the engine's 0.0 to 1.0: 70 gives 0.7.
    connect(volume, &QSlider::valueChanged, m_speech, [this](int v) { m_speech->setVolume(v / 100.0); });
    connect(m_speech, &QTextToSpeech::stateChanged, this, &text2speech::stateChanged);
    connect(m_speech, &QTextToSpeech::localeChanged, this, &text2speech::localeChanged);
    connect(language, &QComboBox::currentIndexChanged, this, &text2speech::languageSelected);
    connect(voice, &QComboBox::currentIndexChanged, this, &text2speech::voiceSelected);
    // An engine that failed while it was being made did so before stateChanged was connected, so
    // the error is reported by hand.
    if (m_speech->state() == QTextToSpeech::Error)
        stateChanged(QTextToSpeech::Error);
}

text2speech::~text2speech()
{
    emit speechStopped();
    plainTextEdit->clear();
    // The engine was made without a parent, so nothing else deletes it. It goes while the form's
    // widgets still exist, since its signals lead to slots that use them.
    delete m_speech;
}

// The three blocks are placed by fixed geometry and not by a layout of the dialog, so enlarging
// the window does not move or stretch them. The widgets are children of the dialog or of its two
// containers, and Qt deletes them with it.
void text2speech::buildForm()
{
    setObjectName(QStringLiteral("text2speech"));
    setWindowTitle(tr("text2speech"));
    setMinimumSize(658, 198);
    resize(711, 226);

    auto *layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(10, 10, 331, 140);
    auto *grid = new QGridLayout(layoutWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    // Returns the label so that a row can give it a buddy: the shortcut in "&Language:" then moves
    // the focus to the language box.
    auto addRow = [&](int row, const char *name, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, layoutWidget);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        return label;
    };
    auto slider = [&](const char *name, int low, int high) {
        auto *s = new QSlider(Qt::Horizontal, layoutWidget);
        s->setObjectName(QLatin1String(name));
        s->setRange(low, high);
        return s;
    };
    volume = slider("volume", 0, 100);
    volume->setSingleStep(5);
    volume->setPageStep(20);
    volume->setValue(70);
    rate = slider("rate", -10, 10);
    pitch = slider("pitch", -10, 10);
    pitch->setSingleStep(1);
    language = new QComboBox(layoutWidget);
    language->setObjectName(QStringLiteral("language"));
    voice = new QComboBox(layoutWidget);
    voice->setObjectName(QStringLiteral("voice"));
    addRow(1, "label_2", tr("Volume:"), volume);
    addRow(2, "label", tr("Rate:"), rate);
    addRow(3, "label_3", tr("Pitch:"), pitch);
    addRow(4, "label_4", tr("&Language:"), language)->setBuddy(language);
    addRow(5, "label_6", tr("Voice name:"), voice);

    auto *buttonsWidget = new QWidget(this);
    buttonsWidget->setObjectName(QStringLiteral("layoutWidget_2"));
    buttonsWidget->setGeometry(10, 160, 691, 56);
    auto *row = new QHBoxLayout(buttonsWidget);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    auto tool = [&](const char *name, const char *icon) {
        auto *b = new QToolButton(buttonsWidget);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("..."));
        b->setIcon(QIcon(QLatin1String(icon)));
        b->setIconSize(QSize(48, 48));
        row->addWidget(b);
        return b;
    };
    toolButtonLINK = tool("toolButtonLINK", ":/images/attach.png");
    toolButtonOPEN = tool("toolButtonOPEN", ":/images/fileopen.png");
    toolButtonSAVE = tool("toolButtonSAVE", ":/images/filesave.png");
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto push = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, buttonsWidget);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    speakButton = push("speakButton", tr("Speak"));
    pauseButton = push("pauseButton", tr("Pause"));
    // Nothing is being spoken yet; from here on stateChanged() decides when Pause and Resume can
    // be pressed.
    pauseButton->setEnabled(false);
    resumeButton = push("resumeButton", tr("Resume"));
    resumeButton->setEnabled(false);
    stopButton = push("stopButton", tr("Stop"));
    checkBoxUSE = new QCheckBox(tr("Internal Use"), buttonsWidget);
    checkBoxUSE->setObjectName(QStringLiteral("checkBoxUSE"));
    row->addWidget(checkBoxUSE);

    plainTextEdit = new QPlainTextEdit(this);
    plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
    plainTextEdit->setGeometry(350, 10, 351, 141);
    plainTextEdit->setMinimumSize(350, 140);
    plainTextEdit->setMaximumSize(352, 142);
}

void text2speech::fillLanguages(const QString &currentName)
{
    // Clearing and filling move the current index; without the blocker each move would reach
    // languageSelected() and change the engine's locale.
    const QSignalBlocker block(language);
    language->clear();
    for (const QLocale &l : m_speech->availableLocales()) {
        // The text names the language alone, so en_US and en_GB read alike; the locale kept as
        // item data tells them apart.
        language->addItem(QIcon(), QLocale::languageToString(l.language()), l);
        if (l.name() == currentName)
            language->setCurrentIndex(language->count() - 1);
    }
    // A combo box makes its first entry current by itself. With en_US and de_DE on offer and fr_FR
    // asked for, en_US would look chosen, so the names are compared and the index is set to -1.
    if (language->count() && language->itemData(language->currentIndex()).toLocale().name() != currentName)
        language->setCurrentIndex(-1);
}

// The voices are appended, so what the caller's list already holds stays in front of them. The
// index is -1 when no language is selected.
void text2speech::voiceState(QList<QVoice> &voices, int &languageIndex)
{
    voices += m_voices;
    languageIndex = language->currentIndex();
}

void text2speech::speakit(QString text)
{
    m_speech->say(text);
}

void text2speech::speak()
{
    m_speech->say(plainTextEdit->toPlainText());
}

void text2speech::stop()
{
    m_speech->stop();
}

// The slider's -10 to 10 becomes the engine's -1.0 to 1.0: 5 gives 0.5. The divisor must stay a
// floating-point number, as whole-number division would turn 5 into 0. setPitch() works the same
// way.
void text2speech::setRate(int value)
{
    m_speech->setRate(value / 10.0);
}

void text2speech::setPitch(int value)
{
    m_speech->setPitch(value / 10.0);
}

// Pause is offered only while speaking and Resume only while paused, so the other states, Error
// among them, turn both off. Stop stays available in every state.
void text2speech::stateChanged(QTextToSpeech::State state)
{
    pauseButton->setEnabled(state == QTextToSpeech::Speaking);
    resumeButton->setEnabled(state == QTextToSpeech::Paused);
    stopButton->setEnabled(true);
    if (state == QTextToSpeech::Error)
        askOperator({QMessageBox::Warning, tr("text2speech"), m_speech->errorString(), QMessageBox::Ok,
                     QMessageBox::NoButton});
}

void text2speech::languageSelected(int index)
{
    // The box reports -1 while it is refilled.
    if (index < 0 || index >= language->count())
        return;
    const QLocale locale = language->itemData(index).toLocale();
    // A change of locale comes back from the engine through localeChanged(), which renews the
    // voices. It blocks the language box's signals meanwhile, so this slot is not entered again.
    m_speech->setLocale(locale);
    emit langageChanged(locale);
}

// The index is a row of the voice box and is used directly on m_voices, so the two must be filled
// in the same order. The test also catches the -1 of an empty box.
void text2speech::voiceSelected(int index)
{
    if (index < 0 || index >= m_voices.size())
        return;
    m_speech->setVoice(m_voices.at(index));
}

// Brings both boxes in line with the engine's locale. The language box is set with its signals
// blocked, since this follows a change and must not ask for another; a locale that is not in the
// box leaves it at -1.
void text2speech::localeChanged(QLocale locale)
{
    {
        const QSignalBlocker block(language);
        int found = -1;
        for (int i = 0; i < language->count() && found < 0; ++i)
            if (language->itemData(i).toLocale() == locale)
                found = i;
        language->setCurrentIndex(found);
    }
    // clear() and the first addItem() change the current index, and voiceSelected() would then set
    // the first voice in the engine before the current one had been read. The slot is therefore
    // detached until the box is complete.
    disconnect(voice, &QComboBox::currentIndexChanged, this, &text2speech::voiceSelected);
    voice->clear();
    m_voices = m_speech->availableVoices();
    const QVoice current = m_speech->voice();
    for (const QVoice &v : std::as_const(m_voices)) {
        voice->addItem(QIcon(), QStringLiteral("%1 - %2 - %3")
                                    .arg(v.name(), QVoice::genderName(v.gender()), QVoice::ageName(v.age())));
        if (v.name() == current.name())
            voice->setCurrentIndex(voice->count() - 1);
    }
    connect(voice, &QComboBox::currentIndexChanged, this, &text2speech::voiceSelected);
}

QStringList text2speech::textFiles() const
{
    const QDir dir(m_folder);
    // The empty name needs its own test: QDir takes an empty path as the current directory and
    // would list the text files found there.
    if (m_folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return QStringList();
    return dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

void text2speech::listElements()
{
    QMenu menu(this);
    const QStringList files = textFiles();
    for (int i = 0; i < files.size(); ++i)
        menu.addAction(files[i])->setData(i);
    // exec() returns null when the menu is closed without a choice. The action's text is the bare
    // file name, so the folder is put in front of it.
    if (QAction *chosen = menu.exec(QCursor::pos()))
        openExplicitWav(m_folder + QLatin1Char('/') + chosen->text());
}

void text2speech::openWav()
{
    const QString path = askOperatorOpenFile(tr("Select file"), m_folder, QString::fromLatin1(kFilter));
    if (!path.isEmpty())
        openExplicitWav(path);
}

void text2speech::saveWav()
{
    const QString path = askOperatorSaveFile(this, tr("Select file"), m_folder, QString::fromLatin1(kFilter));
    if (!path.isEmpty())
        saveExplicitWav(path);
}

// Replaces the text in the editor with the file's, read as UTF-8, and starts speaking it at once.
// The file is opened before the editor is cleared, so one that cannot be opened leaves the present
// text as it was, without a message.
void text2speech::openExplicitWav(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    plainTextEdit->clear();
    plainTextEdit->appendPlainText(text);
    m_speech->say(text);
}

// Writes UTF-8, the encoding openExplicitWav() reads, so a saved text can be loaded again. A
// failed write is reported to the operator.
void text2speech::saveExplicitWav(QString path)
{
    if (!SafeSave::writeFile(path, plainTextEdit->toPlainText().toUtf8()))
        askOperator({QMessageBox::Warning, tr("text2speech"), tr("Could not write %1").arg(path), QMessageBox::Ok,
                     QMessageBox::NoButton});
}

// Escape and the window's close button lead here. The dialog is only hidden: rejected() and
// finished() are not sent, the text and settings remain for the next showing, and speech under way
// is not stopped.
void text2speech::reject()
{
    hide();
}
