#pragma once

#include <QChar>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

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

    // Loads a CSV file into a new table; the current file and Save stay as they are. A file that
    // cannot be opened, or is no regular file, leaves the table as it was and says why in reason.
    [[nodiscard]] bool readCsvFile(QString path, QString *reason = nullptr);
    // What Open does once a file is chosen: a .csv file through readCsvFile, any other as a
    // workbook; it becomes the current file. A file that cannot be read gives a warning that
    // says why and changes nothing.
    void openFile(const QString &name);
    // Writes the view's table (this window's when null) to path (the current file when empty);
    // false, after a warning, when the file could not be written.
    [[nodiscard]] bool writeCsvFile(QString path, QAbstractItemView *view = nullptr);
    void setStartPath(QString path) { m_startPath = path; }
    void setSaveEnabling(bool enabling) { m_saveEnabling = enabling; }

    QChar delimiter() const { return m_delimiter; }
    QString currentFile() const { return m_currentFile; }
    QStandardItemModel *model() const { return m_model; }
    bool modified() const { return m_modified; }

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
    // Loads a workbook into a new table; when it cannot, leaves the table as it was and sets
    // warning to what the operator is told.
    void readWorkbook(const QString &path, QString *warning);
    void appendRow(const QStringList &cells);
    // Shows m_model in the table and follows its edits.
    void attachModel();

    std::unique_ptr<Ui::CsvReader> m_form;
    QStringList m_pendingRow;
    QStandardItemModel *m_model = nullptr;
    QString m_startPath;
    QString m_currentFile;
    QChar m_delimiter;
    bool m_isCsv = true;
    bool m_saveEnabling = true;
    bool m_modified = false;
};
