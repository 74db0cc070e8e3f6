#pragma once

#include <QChar>
#include <QList>
#include <QMainWindow>
#include <QString>

class QAbstractItemView;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class CsvReader;
}

// A small editor for CSV files and Excel 97-2003 workbooks: shows the file as a table, lets the
// operator edit, delete and append rows, and writes the table back as CSV.
class CsvReader : public QMainWindow
{
    Q_OBJECT

public:
    CsvReader(QWidget *parent, QString startPath, QChar delimiter);
    ~CsvReader() override;

    // Loads a CSV file into a new table; the current file and Save stay as they are.
    bool readCsvFile(QString path);
    // Writes the view's table (this window's when null) to path (the current file when empty);
    // false, after a warning, when the file could not be written.
    bool writeCsvFile(QString path, QAbstractItemView *view = nullptr);
    void setStartPath(QString path) { m_startPath = path; }
    void setSaveEnabling(bool enabling) { m_saveEnabling = enabling; }

    QChar delimiter() const { return m_delimiter; }
    QString currentFile() const { return m_currentFile; }
    QStandardItemModel *model() const { return m_model; }
    bool modified() const { return m_modified; }

    // One line of the table as written: cells holding the delimiter, a quote, CR or LF are
    // quoted with inner quotes doubled; plain cells are written as they are.
    static QString csvLine(const QStringList &cells, QChar delimiter);

signals:
    void csvStarted();
    void csvStopped();

protected slots:
    void on_action_Quit_triggered();
    void on_action_Open_triggered();
    void on_action_Save_triggered();
    void on_action_SaveAs_triggered();
    void on_action_PointVirgule_triggered();
    void on_action_Virgule_triggered();
    void checkString(QString &cell, QChar ended = QChar(0));
    void MenuRequested(QPoint pos);

private:
    void newModel();
    // Shows m_model in the table and follows its edits.
    void attachModel();

    Ui::CsvReader *m_form = nullptr;
    QList<QStandardItem *> m_pendingRow;
    QStandardItemModel *m_model = nullptr;
    QString m_startPath;
    QString m_currentFile;
    QChar m_delimiter;
    bool m_isCsv = true;
    bool m_saveEnabling = true;
    bool m_modified = false;
};
