/*
 * Keeps a format bar and a rich-text editor in step, in both directions. A choice in the bar runs
 * a setter that changes the format of the selection, or of the text typed next when nothing is
 * selected. When the cursor reaches text of another format, currentCharFormatChanged writes that
 * format back into the bar. The colour takes a detour through a dialog whose answer arrives later
 * in updateColor.
 */
#include "textedit.h"

#include "inerttextdocument.h"
#include "operatordialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

TextEdit::TextEdit(QWidget* parent)
    : QWidget(parent)
{
    const QFont font(QStringLiteral("Courier"), 12, QFont::Normal, false);

    m_textEdit = new QTextEdit;
    // The document comes before the font: setCurrentFont acts on the document in place, so a font
    // set earlier would go with the replaced one. The editor is its parent and deletes it.
    m_textEdit->setDocument(new InertTextDocument(m_textEdit));
    m_textEdit->setAcceptRichText(true);
    m_textEdit->setTabChangesFocus(true);
    m_textEdit->setCurrentFont(font);

    m_toolBar = new QToolBar(tr("Font"));
    m_boldAction = m_toolBar->addAction(QIcon(QStringLiteral(":/bold.png")), tr("Bold"));
    m_boldAction->setCheckable(true);
    m_boldAction->setShortcut(QKeySequence(tr("Ctrl+B")));
    m_italicAction = m_toolBar->addAction(QIcon(QStringLiteral(":/italic.png")), tr("Italic"));
    m_italicAction->setCheckable(true);
    m_italicAction->setShortcut(QKeySequence(tr("Ctrl+I")));
    m_colorAction = m_toolBar->addAction(QIcon(QStringLiteral(":/colormodel.png")), tr("Color"));
    m_toolBar->addWidget(new QLabel(QStringLiteral("Font:")));
    m_fontCombo = new QFontComboBox;
    m_fontCombo->setCurrentFont(font);
    m_toolBar->addWidget(m_fontCombo);
    m_toolBar->addWidget(new QLabel(QStringLiteral("Size:")));
    m_sizeSpin = new QDoubleSpinBox;
    m_sizeSpin->setDecimals(0);
    m_sizeSpin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sizeSpin->setRange(6, 280);
    m_sizeSpin->setValue(font.pointSizeF());
    m_toolBar->addWidget(m_sizeSpin);
    // The colour picker is reached through setColor() only.
    m_colorAction->setEnabled(false);

    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* barLayout = new QHBoxLayout(frame);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->addWidget(m_toolBar);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    layout->addWidget(m_textEdit);

    // Connected only after the boxes have their starting values, so filling them does not format
    // the text. Later a change runs to the editor and back into the bar, where a value already
    // shown emits nothing and the round trip ends.
    connect(m_fontCombo, &QFontComboBox::currentFontChanged, this, &TextEdit::setFontFamily);
    connect(m_sizeSpin, &QDoubleSpinBox::valueChanged, this, &TextEdit::setFontPointSize);
    connect(m_boldAction, &QAction::toggled, this, &TextEdit::setBold);
    connect(m_italicAction, &QAction::toggled, m_textEdit, &QTextEdit::setFontItalic);
    connect(m_colorAction, &QAction::triggered, this, &TextEdit::setColor);
    connect(m_textEdit, &QTextEdit::currentCharFormatChanged, this, &TextEdit::currentCharFormatChanged);
    connect(m_textEdit, &QTextEdit::textChanged, this, &TextEdit::textChanged);

    m_textEdit->setFocus();
}

void TextEdit::setHtml(const QString& html)
{
    m_textEdit->setHtml(html);
}

void TextEdit::setFontPointSize(double size)
{
    m_textEdit->setFontPointSize(size);
}

void TextEdit::setBold(bool on)
{
    m_textEdit->setFontWeight(on ? QFont::Bold : QFont::Normal);
}

void TextEdit::setColor()
{
    // Created on first use and kept as a child of this widget. Connecting inside this branch keeps
    // one connection, however often the dialog opens.
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        connect(m_colorDialog, &QColorDialog::colorSelected, this, &TextEdit::updateColor);
    }
    // The reused dialog still holds its last colour, so the colour at the cursor is set before
    // each opening.
    m_colorDialog->setCurrentColor(m_textEdit->textColor());
    openOperatorDialog(*m_colorDialog);
}

void TextEdit::updateColor(const QColor& colour)
{
    m_textEdit->setTextColor(colour);
}

void TextEdit::setFontFamily(const QFont& font)
{
    // Only the family is taken from the font, which leaves size, weight and slant of the text as
    // they are.
    m_textEdit->setFontFamily(font.family());
}

void TextEdit::currentCharFormatChanged(const QTextCharFormat& format)
{
    m_fontCombo->setCurrentFont(format.font());
    m_sizeSpin->setValue(format.fontPointSize());
    // Weights from DemiBold upwards show as bold, not just the exact weight setBold applies.
    m_boldAction->setChecked(format.fontWeight() >= QFont::DemiBold);
    m_italicAction->setChecked(format.fontItalic());
}
