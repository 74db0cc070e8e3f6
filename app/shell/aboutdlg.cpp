/*
 * Builds the about box and runs the update check. setupAbout() puts the member widgets into
 * layouts, has fillVersionsTable() write the cells and then freezes the window size, so the camera
 * lists must be set before it. Both methods cap the camera columns with the same count, so a video
 * column that is filled is also placed. checkUpdates() does not touch the table: it fetches a
 * description, compares its revision with ownRevision() and opens the update site if the operator
 * agrees.
 */
#include "aboutdlg.h"

#include "updatedescription.h"

#include "csvwriters.h"
#include "framework/itemfactory.h"
#include "processingfactory.h"
#include "updatecheck.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char buildDate[] = "February 22 2022";
const char defaultUpdateSite[] = "https://updates.corvane.example/optrix/";

} // namespace

AboutDlg::AboutDlg(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

AboutDlg::~AboutDlg()
{
    // The table's labels leave the box before it goes (members die in reverse order anyway);
    // the layouts belong to the widgets they lay out.
    for (auto &row : m_rows)
        for (QLabel &label : row)
            label.setParent(nullptr);
}

QString AboutDlg::ownRevision()
{
    return QStringLiteral("r10400");
}

QString AboutDlg::updateSiteAddress()
{
    return QString::fromLatin1(defaultUpdateSite);
}

// A variable that is set but empty counts as not set. A value replaces the whole address, file
// name included; updates.xml is joined only to the default site, whose address must therefore keep
// its trailing slash.
QString AboutDlg::updateFileAddress()
{
    const QString overridden = qEnvironmentVariable("OPTRIX_UPDATE_URL");
    return overridden.isEmpty() ? updateSiteAddress() + QStringLiteral("updates.xml") : overridden;
}

// Call it once: it creates the layouts, and a widget that already has a layout accepts no second
// one.
void AboutDlg::setupAbout()
{
    // A close button would bring the system menu back with it: left by OK or Escape only.
    setWindowFlags((windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint
                                      | Qt::WindowCloseButtonHint))
                   | Qt::CustomizeWindowHint);
    setWindowTitle(tr("About"));

    m_textLabel.setParent(this);
    m_textLabel.setAlignment(Qt::AlignCenter);
    m_buildDate = QString::fromLatin1(buildDate);
    m_textLabel.setText(QStringLiteral("Optrix v1.04.00\n") + m_buildDate
                        + QStringLiteral("\nCopyright (C) CORVANE. All rights reserved."));

    m_logoLabel.setAlignment(Qt::AlignCenter);
    m_logoLabel.setPixmap(QPixmap(QStringLiteral(":/logoBXAbout.png")));

    m_versionsBox.setParent(this);
    m_versionsBox.setTitle(tr("Versioning Info"));
    m_grid = new QGridLayout(&m_versionsBox);

    const int videoCount = int(qMin<qsizetype>(m_videoLists.size(), maxVideoColumns));
    // Columns 0 to 7 are placed even without cameras, later ones only when a camera fills them.
    // With 3 cameras the limit is 6 + 3 = 9, so columns 0 to 8 are placed.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < columnCount; ++column)
            if (column < 8 || column < firstVideoColumn + videoCount)
                m_grid->addWidget(&m_rows[row][column], row, column);

    m_okButton.setParent(this);
    m_okButton.setText(tr("OK"));
    m_okButton.setDefault(true);
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    // The row and its support label have no parent yet; adding the row to the main layout hands
    // both to the dialog.
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addWidget(new QLabel(tr("For support, please contact your local Brennax Sales Representative")));
    m_buttonRow->addStretch();
    m_buttonRow->addWidget(&m_okButton);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->addWidget(&m_logoLabel);
    m_mainLayout->addWidget(&m_textLabel);
    m_mainLayout->addWidget(&m_versionsBox);
    m_mainLayout->addLayout(m_buttonRow);

    // The cells are filled before the size is taken, because the size fixed below has to fit the
    // final texts.
    fillVersionsTable();
    adjustSize();
    setFixedSize(size());
}

void AboutDlg::fillVersionsTable()
{
    const QStringList tools = toolInterfaceVersion(nullptr);
    const QStringList analysis = processingInterfaceVersion(nullptr);
    const QStringList report = reportInterfaceVersion(nullptr);

    // Row 0 takes the library and rows 1 to 4 the first four entries of the list. value() returns
    // an empty string past the end, so a short list leaves blank cells. The prefix goes before
    // entry 0 only.
    auto fill = [this](int column, const QString &library, const QStringList &list, const QString &namePrefix) {
        m_rows[0][column].setText(library);
        for (int entry = 0; entry < 4; ++entry)
            m_rows[entry + 1][column].setText((entry == 0 ? namePrefix : QString()) + list.value(entry));
    };
    const char *const headers[] = {QT_TR_NOOP("Library:"), QT_TR_NOOP("Name:"), QT_TR_NOOP("Version:"),
                                   QT_TR_NOOP("Build Date:"), QT_TR_NOOP("Signature:")};
    for (int row = 0; row < 5; ++row)
        m_rows[row][0].setText(tr(headers[row]));
    fill(1, tr("Tools"), tools, QString());
    fill(2, tr("Analysis"), analysis, QStringLiteral("+"));
    fill(3, tr("Report"), report, QString());
    // The toolkit actually running, not the one built against.
    fill(4, tr("FrameWork"),
         {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("2015-05-07"),
          QStringLiteral("theqtcompany")},
         QString());
    // The cap keeps the last camera column at 6 + 19 = 25, inside the 28 columns of m_rows,
    // however many lists were set.
    const int videoCount = int(qMin<qsizetype>(m_videoLists.size(), maxVideoColumns));
    for (int k = 0; k < videoCount; ++k)
        fill(firstVideoColumn + k, tr("Video"), m_videoLists.at(k), QString());
}

QString AboutDlg::cellText(int row, int column) const
{
    if (row < 0 || row >= 5 || column < 0 || column >= columnCount)
        return QString();
    return m_rows[row][column].text();
}

bool AboutDlg::cellPlaced(int row, int column) const
{
    // Before setupAbout() there is no grid, so no cell counts as placed. indexOf() gives -1 for a
    // label that was left out of the grid.
    if (!m_grid || row < 0 || row >= 5 || column < 0 || column >= columnCount)
        return false;
    return m_grid->indexOf(&m_rows[row][column]) >= 0;
}

void AboutDlg::checkUpdates()
{
    // The box may be closed and deleted while the fetch waits in its own event loop.
    QPointer<AboutDlg> self(this);
    QString reply;
    const int result = checkForUpdates(updateFileAddress(), reply);
    // This test must come before any use of the dialog, since the members are gone if it was
    // deleted during the fetch.
    if (!self)
        return;
    if (result != 0) {
        QMessageBox::warning(this, tr("update"), tr("Update site unreachable"));
        return;
    }
    const UpdateDescription update = parseUpdateDescription(reply);
    if (!isNewerRevision(update.lastVersion, ownRevision())) {
        QMessageBox::warning(this, tr("WARNING"), tr("No Update available"));
        return;
    }
    // The box lives on the stack and has no parent, so deleting the dialog during exec() cannot
    // delete it too.
    QMessageBox question(QMessageBox::Warning, tr("New version of Quantivue"),
                         updateQuestionText(update, ownRevision(), updateSiteAddress()));
    question.setTextFormat(Qt::RichText);
    QPushButton *yes = question.addButton(tr("YES"), QMessageBox::YesRole);
    QPushButton *no = question.addButton(tr("NO"), QMessageBox::NoRole);
    question.setDefaultButton(yes);
    // Escape counts as NO, so only a click on YES, or Enter on it as the default, opens the site.
    question.setEscapeButton(no);
    question.exec();
    // Only our own address is ever opened.
    if (question.clickedButton() == yes)
        QDesktopServices::openUrl(QUrl(updateSiteAddress()));
}
