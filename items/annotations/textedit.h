#pragma once

#include <QFont>
#include <QWidget>

class QAction;
class QColorDialog;
class QDoubleSpinBox;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;

// Rich-text editor with a small format bar (bold, italic, colour, font, size); the text dialog
// shows it. Its document loads no resource named in the HTML.
class TextEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TextEdit(QWidget* parent = nullptr);

    QTextEdit* textEdit() const { return m_textEdit; }
    QAction* boldAction() const { return m_boldAction; }
    QAction* italicAction() const { return m_italicAction; }
    QAction* colorAction() const { return m_colorAction; }
    QFontComboBox* fontCombo() const { return m_fontCombo; }
    QDoubleSpinBox* sizeSpin() const { return m_sizeSpin; }

Q_SIGNALS:
    void textChanged();

public Q_SLOTS:
    void setHtml(const QString& html);
    void setFontPointSize(double size);
    void setBold(bool on);
    void setColor();
    void updateColor(const QColor& colour);
    void setFontFamily(const QFont& font);
    void currentCharFormatChanged(const QTextCharFormat& format);

private:
    QToolBar* m_toolBar = nullptr;
    QAction* m_boldAction = nullptr;
    QAction* m_italicAction = nullptr;
    QAction* m_colorAction = nullptr;
    QColorDialog* m_colorDialog = nullptr;
    QFontComboBox* m_fontCombo = nullptr;
    QDoubleSpinBox* m_sizeSpin = nullptr;
    QTextEdit* m_textEdit = nullptr;
};
