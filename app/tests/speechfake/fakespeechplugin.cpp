// A speech engine for tests: records every call and reports the state a test sets, so the
// window's controls can be checked without a sound card. Reached by the test through the
// newest engine, published as the application's property "optrixFakeSpeechEngine": property
// "calls", method setFakeState(int).
#include <QCoreApplication>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>

// Speech calls change the state before they return and no speech ever ends by itself: after say()
// the state stays Speaking until another call or the test changes it.
class FakeSpeechEngine : public QTextToSpeechEngine
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER m_calls)
public:
    explicit FakeSpeechEngine(QObject *parent)
        : QTextToSpeechEngine(parent)
    {
        // m_locale is already initialised here, so this picks index 1 of the English voices,
        // "bob"; setLocale() picks index 0 instead.
        m_voice = availableVoices().value(1);
        qApp->setProperty("optrixFakeSpeechEngine", QVariant::fromValue<QObject *>(this));
    }
    ~FakeSpeechEngine() override
    {
        // With engine A made first and B second, the property names B; deleting A must then leave
        // it alone, while deleting B clears it.
        if (qApp->property("optrixFakeSpeechEngine").value<QObject *>() == this)
            qApp->setProperty("optrixFakeSpeechEngine", QVariant());
    }

    QList<QLocale> availableLocales() const override
    {
        return {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)};
    }
    QList<QVoice> availableVoices() const override
    {
        // The voices follow the current locale; every language but German gets the two below.
        if (m_locale.language() == QLocale::German)
            return {createVoice(QStringLiteral("klaus"), m_locale, QVoice::Male, QVoice::Senior, 0)};
        return {createVoice(QStringLiteral("anna"), m_locale, QVoice::Female, QVoice::Adult, 0),
                createVoice(QStringLiteral("bob"), m_locale, QVoice::Male, QVoice::Child, 1)};
    }
    void say(const QString &text) override
    {
        // Logged before the state changes, so a slot run directly by stateChanged already finds
        // the entry in calls.
        m_calls << QStringLiteral("say:") + text;
        setFakeState(QTextToSpeech::Speaking);
    }
    void stop(QTextToSpeech::BoundaryHint) override
    {
        m_calls << QStringLiteral("stop");
        setFakeState(QTextToSpeech::Ready);
    }
    void pause(QTextToSpeech::BoundaryHint) override
    {
        m_calls << QStringLiteral("pause");
        setFakeState(QTextToSpeech::Paused);
    }
    void resume() override
    {
        m_calls << QStringLiteral("resume");
        setFakeState(QTextToSpeech::Speaking);
    }
    double rate() const override { return m_rate; }
    bool setRate(double rate) override
    {
        // Rate, pitch and volume are stored as given, with no range check and no entry in calls.
        m_rate = rate;
        return true;
    }
    double pitch() const override { return m_pitch; }
    bool setPitch(double pitch) override
    {
        m_pitch = pitch;
        return true;
    }
    QLocale locale() const override { return m_locale; }
    bool setLocale(const QLocale &locale) override
    {
        m_calls << QStringLiteral("locale:") + locale.name();
        // Set before the voices are asked for, as availableVoices() reads it: a change to German
        // selects "klaus", a change back to English "anna".
        m_locale = locale;
        m_voice = availableVoices().value(0);
        return true;
    }
    double volume() const override { return m_volume; }
    bool setVolume(double volume) override
    {
        m_volume = volume;
        return true;
    }
    QVoice voice() const override { return m_voice; }
    bool setVoice(const QVoice &voice) override
    {
        m_calls << QStringLiteral("voice:") + voice.name();
        m_voice = voice;
        return true;
    }
    QTextToSpeech::State state() const override { return m_state; }
    QTextToSpeech::ErrorReason errorReason() const override
    {
        // Derived from the state, so the reason and the text go as soon as the state leaves Error.
        return m_state == QTextToSpeech::Error ? QTextToSpeech::ErrorReason::Playback
                                               : QTextToSpeech::ErrorReason::NoError;
    }
    QString errorString() const override
    {
        return m_state == QTextToSpeech::Error ? QStringLiteral("fake device gone") : QString();
    }

    // Invokable, so a test that holds only a QObject pointer can call it by name.
    Q_INVOKABLE void setFakeState(int state)
    {
        // Stored before either signal goes out, because errorReason() and errorString() read it
        // and slots may ask for state().
        m_state = QTextToSpeech::State(state);
        if (m_state == QTextToSpeech::Error)
            emit errorOccurred(errorReason(), errorString());
        // Sent even when the state is unchanged: two say() calls in a row give two signals with
        // Speaking.
        emit stateChanged(m_state);
    }

private:
    QStringList m_calls;
    QLocale m_locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QVoice m_voice;
    double m_rate = 0.0;
    double m_pitch = 0.0;
    double m_volume = 0.5;
    QTextToSpeech::State m_state = QTextToSpeech::Ready;
};

class FakeSpeechPlugin : public QObject, public QTextToSpeechPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "fakespeech.json")
    Q_INTERFACES(QTextToSpeechPlugin)
public:
    QTextToSpeechEngine *createTextToSpeechEngine(const QVariantMap &, QObject *parent, QString *) const override
    {
        // The parent, when there is one, deletes the engine; the parameters are ignored and the
        // error string is left untouched.
        return new FakeSpeechEngine(parent);
    }
};

#include "fakespeechplugin.moc"
