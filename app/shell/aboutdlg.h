#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>

#include <array>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

// The about box: program name and build, the versions of the running modules (item, processing
// and report libraries, the toolkit, and up to 20 camera plug-ins), and the update check.
class AboutDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int columnCount = 28;
    static constexpr int maxVideoColumns = 20;
    static constexpr int firstVideoColumn = 6;

    explicit AboutDlg(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~AboutDlg() override;

    // Name, revision, date and maker of each loaded camera plug-in, in the loader's order; set
    // before setupAbout().
    void setVideoVersionLists(const QList<QStringList> &lists) { m_videoLists = lists; }

    void setupAbout();
    void fillVersionsTable();
    // The text of a cell of the versions table (row 0-4, column 0-27).
    QString cellText(int row, int column) const;
    // True when the cell's label is placed in the table.
    bool cellPlaced(int row, int column) const;

    // The program's own revision, compared with the update site's.
    static QString ownRevision();
    // The update site (opened on request) and the description file fetched from it;
    // OPTRIX_UPDATE_URL replaces the file's address, never the site's.
    static QString updateSiteAddress();
    static QString updateFileAddress();

public slots:
    void checkUpdates();

private:
    // Members in this order: the table's labels go before the group box that holds them.
    QLabel m_logoLabel;
    QLabel m_textLabel;
    QGroupBox m_versionsBox;
    std::array<std::array<QLabel, columnCount>, 5> m_rows;
    QPushButton m_okButton;
    QString m_buildDate;
    QGridLayout *m_grid = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QList<QStringList> m_videoLists;
};
