// The main window's first start and login: the login dialog and the administrator password, and
// the working folders made or filled from what ships beside the program.

#include "mainwindow.h"

#include "calibration.h"
#include "framework/commonparams.h"
#include "fileutils.h"
#include "logindialog.h"
#include "programfolders.h"
#include "regularfile.h"
#include "safesave.h"
#include "system/systeminfo.h"
#include "userfolders.h"
#include "config/adminpassworddialog.h"
#include "config/configfiles.h"
#include "config/loginpasswords.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

// The guide is written in English; its folder serves every language without documents of its own.
static const char englishHelp[] = "HelpDOC_en";

static MainWindow::LoginScript &loginScript()
{
    static MainWindow::LoginScript script;
    return script;
}

void MainWindow::setLoginScript(LoginScript script)
{
    loginScript() = std::move(script);
}

// ---- login ----------------------------------------------------------------------------------------

QStringList MainWindow::loginIdentifiers() const
{
    const QString systemUser = UserFolders::userName();
    const QString computer = SystemInfo::computerName();
    const QString administrator = tr("Administrator");
    const QString plainUser = tr("User");
    QStringList ids{systemUser};
    if (computer != systemUser)
        ids << computer;
    const QStringList known = userNameList(ProgramFolders::path(QStringLiteral("Settings")));
    for (const QString &name : known)
        if (name != systemUser && name != computer && name != administrator && name != plainUser)
            ids << name;
    ids << administrator << plainUser << QStringLiteral("...");
    return ids;
}

void MainWindow::runLogin()
{
    m_loginDialog = new LoginDialog(this);
    connect(m_loginDialog, &LoginDialog::acceptLogin, this, &MainWindow::slotAcceptUserLogin);
    connect(m_loginDialog, &LoginDialog::acceptPW, this, &MainWindow::slotacceptPW);
    m_loginDialog->setIdentifiers(loginIdentifiers());
    const QString presetUser = qEnvironmentVariable("OPTRIX_LOGIN_USER");
    if (loginScript()) {
        loginScript()(m_loginDialog);
    } else if (!presetUser.isEmpty()) {
        m_unattended = true;
        m_loginDialog->identifierBox->setEditText(presetUser);
        m_loginDialog->slotAcceptLogin();
    } else {
        m_loginDialog->exec();
    }
}

void MainWindow::slotAcceptUserLogin(QString &identifier, QString &password, int &, bool &)
{
    if (!ConfigFiles::userNameProblem(identifier).isEmpty())
        return;
    m_userSettings.userName = identifier;
    if (globalCalibration)
        globalCalibration->operatorName = identifier;
    m_applicationMode = 2;
    const QStringList &entries = m_userSettings.passwordList;
    m_administratorCheck = {};
    m_passwordTyped = false;
    if (!LoginPasswords::anyUsable(entries)) {
        // The password file is there but opens nothing: said at every start until it is mended.
        addStartupNote(tr("User mode only: the password file %1 holds no valid entry; the administrator sets a "
                          "password again with \"Optrix --set-admin-password\"")
                           .arg(QDir::toNativeSeparators(LoginPasswords::fileName())));
        return;
    }
    // An empty password is the plain user login, never the administrator's (none can be set):
    // no key is derived, which on a single core would hold the start up by a good part.
    if (password.isEmpty())
        return;
    // The key derivation takes a good part of a start: it runs beside the window's construction,
    // and the first reader of the mode waits for it.
    m_administratorCheck = std::async(std::launch::async, [typed = password.toLower(), stored = entries.first()] {
        return LoginPasswords::matches(typed, stored);
    });
    // A typed password that opens nothing more is said, in the place of the login among the
    // start-up notes; an empty one is the plain user login.
    m_passwordTyped = !password.isEmpty();
    m_loginNoteAt = m_startupNotes.size();
}

int MainWindow::applicationMode() const
{
    if (m_administratorCheck.valid() && m_administratorCheck.get())
        m_applicationMode = 3;
    return m_applicationMode;
}

void MainWindow::settleLogin()
{
    const int mode = applicationMode();
    setCommonParams(QString::fromLatin1(CommonParamsKey::AppMode), mode);
    m_adminPasswordAct->setVisible(mode == 3);
    m_modeText = mode == 3 ? tr(" Administrator Mode ") : tr(" User Mode ");
    if (!m_passwordTyped || mode == 3)
        return;
    m_passwordTyped = false;
    // The label shows the notes while its tip lists them; "Help" while there are none.
    const bool notesShown = m_statusMessageLabel
        && (m_startupNotes.isEmpty() ? m_statusMessageLabel->text() == tr("Help")
                                     : !m_statusMessageLabel->toolTip().isEmpty());
    m_startupNotes.insert(qBound(qsizetype(0), m_loginNoteAt, m_startupNotes.size()),
                          tr("User mode opened: the password is not the administrator's"));
    // Unless something newer is shown already.
    if (notesShown)
        showStartupNotes();
}

void MainWindow::changeAdminPassword()
{
    if (applicationMode() != 3)
        return;
    AdminPasswordDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        showStatus(tr("Administrator password changed"));
}

void MainWindow::slotacceptPW(QStringList &hashes)
{
    m_config->slotacceptPW(hashes);
}

// ---- first start: working folders ----------------------------------------------------------------

void MainWindow::createWorkingFolders()
{
    QDir dir;
    if (!QFileInfo::exists(m_userSettings.docPath))
        dir.mkpath(m_userSettings.docPath);
    if (!QFileInfo::exists(m_userSettings.imagePath))
        dir.mkpath(m_userSettings.imagePath);
    m_snapshotFolder = m_userSettings.imagePath + QStringLiteral("/snap_")
        + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    dir.mkpath(m_snapshotFolder);
    for (const char *name : {"Calibrations", "Cameras", "Settings"})
        ProgramFolders::folder(QString::fromLatin1(name));

    auto tell = [&](const QString &title) {
        const QString text = tr("Folder created as empty");
        // An unattended start must not wait for anyone: the note goes to standard error and,
        // once it exists, to the status bar.
        if (m_unattended) {
            addStartupNote(title + QStringLiteral(": ") + text);
            return;
        }
        askOperator({QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton});
    };
    // The stamp's folder in the data root, when missing or empty, takes the pictures shipped
    // beside the program; only with nothing to take is it made empty.
    const QString smileys = ProgramFolders::path(QStringLiteral("Smileys"));
    if (!fillPictureFolder(smileys, ProgramFolders::programFolder() + QStringLiteral("/Smileys"))
        && !QFileInfo::exists(smileys)) {
        dir.mkpath(smileys);
        tell(tr("Smiley"));
    }
    // A language without documents of its own is helped by the English guide, so that one is
    // kept up to date as well. The help folder is said to be empty only when Help has nothing to list.
    const QString help = QDir::fromNativeSeparators(m_userSettings.helpPath);
    const bool helpWasThere = QFileInfo::exists(help);
    refreshShippedDocuments(help, ProgramFolders::programFolder() + QLatin1Char('/') + QFileInfo(help).fileName());
    if (QFileInfo(help).fileName() != QLatin1String(englishHelp) && helpDocuments(help).isEmpty())
        refreshShippedDocuments(ProgramFolders::path(QLatin1String(englishHelp)),
                                ProgramFolders::programPath(QLatin1String(englishHelp)));
    dir.mkpath(help);
    if (!helpWasThere && helpDocuments(helpFolder()).isEmpty())
        tell(tr("Documentation"));
    dir.mkpath(ProgramFolders::path(QStringLiteral("Translations")));
}

QStringList MainWindow::helpDocuments(const QString &folder)
{
    return listFilesWithSuffix({folder}, QStringLiteral("pdf"), false);
}

QString MainWindow::helpFolder() const
{
    const QString own = QDir::fromNativeSeparators(m_userSettings.helpPath);
    const QString english = ProgramFolders::path(QLatin1String(englishHelp));
    if (helpDocuments(own).isEmpty() && !helpDocuments(english).isEmpty())
        return english;
    return own;
}

bool MainWindow::fillPictureFolder(const QString &target, const QString &source)
{
    const QDir from(source);
    QDir to(target);
    if (QDir::cleanPath(from.absolutePath()) == QDir::cleanPath(to.absolutePath()))
        return false;
    if (to.exists() && !to.isEmpty(QDir::Files | QDir::NoDotAndDotDot))
        return true;
    const QFileInfoList pictures = from.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    if (pictures.isEmpty() || !QDir().mkpath(target))
        return false;
    bool any = false;
    for (const QFileInfo &picture : pictures)
        any = copyShippedFile(picture, to.filePath(picture.fileName()), tr("Smiley")) || any;
    return any;
}

void MainWindow::refreshShippedDocuments(const QString &target, const QString &source)
{
    const QDir from(source);
    if (QDir::cleanPath(from.absolutePath()) == QDir::cleanPath(QDir(target).absolutePath()))
        return;
    const QFileInfoList documents =
        from.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Readable, QDir::Name);
    if (documents.isEmpty() || !QDir().mkpath(target))
        return;
    for (const QFileInfo &document : documents) {
        const QFileInfo copy(target + QLatin1Char('/') + document.fileName());
        if (copy.exists() && copy.size() == document.size() && copy.lastModified() >= document.lastModified())
            continue;
        copyShippedFile(document, copy.filePath(), tr("Documentation"));
    }
}

bool MainWindow::copyShippedFile(const QFileInfo &source, const QString &target, const QString &title)
{
    // Shipped files are pictures, templates and the guide: far below this.
    constexpr qint64 maxBytes = qint64(256) << 20;
    QByteArray bytes;
    QString why;
    if (RegularFile::readFile(source.absoluteFilePath(), maxBytes, &bytes, &why) == RegularFile::ReadResult::Read
        && SafeSave::writeFile(target, bytes))
        return true;
    addStartupNote(title + QStringLiteral(": ") + tr("%1 could not be copied").arg(source.fileName()));
    return false;
}
