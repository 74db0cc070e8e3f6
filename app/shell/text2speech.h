#pragma once

#include <QDialog>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTextToSpeech>
#include <QVoice>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;

// Reads a text aloud: typed, or loaded from the text files of one folder. A self-contained window
// that other code may make speak any text through speakit(). Escape only hides it.
class text2speech : public QDialog
{
    Q_OBJECT
public:
    text2speech(QWidget *parent, QLocale locale, QString folder, bool modal);
    ~text2speech() override;

    QString textFolder() const { return m_folder; }
    void setTextFolder(QString folder) { m_folder = folder; }
    void voiceState(QList<QVoice> &voices, int &languageIndex);
    QTextToSpeech *engine() const { return m_speech; }
    // The ".txt" files of the text folder, by name ignoring case.
    QStringList textFiles() const;

    // The engine named by OPTRIX_SPEECH_ENGINE, else Qt's default, else "flite" when the default
    // cannot start (speech-dispatcher needs its daemon).
    static QTextToSpeech *createEngine(QObject *parent);

    QSlider *volume;
    QSlider *rate;
    QSlider *pitch;
    QComboBox *language;
    QComboBox *voice;
    QToolButton *toolButtonLINK;
    QToolButton *toolButtonOPEN;
    QToolButton *toolButtonSAVE;
    QPushButton *speakButton;
    QPushButton *pauseButton;
    QPushButton *resumeButton;
    QPushButton *stopButton;
    QCheckBox *checkBoxUSE;
    QPlainTextEdit *plainTextEdit;

signals:
    void speechStopped();
    void langageChanged(QLocale locale);

public slots:
    void listElements();
    void openExplicitWav(QString path);
    void saveExplicitWav(QString path);
    void openWav();
    void saveWav();
    void speakit(QString text);
    void speak();
    void stop();
    void setRate(int value);
    void setPitch(int value);
    void stateChanged(QTextToSpeech::State state);
    void languageSelected(int index);
    void voiceSelected(int index);
    void localeChanged(QLocale locale);

protected slots:
    void reject() override;

private:
    void buildForm();
    void fillLanguages(const QString &currentName);

    QTextToSpeech *m_speech;
    QList<QVoice> m_voices;
    QString m_folder;
};
