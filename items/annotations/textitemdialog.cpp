/*
 * Edits a copy of a note's text and writes it back only in accept, so Cancel leaves the item
 * untouched. The dialog keeps a plain pointer to the item, which must outlive it. Without an item
 * it opens empty under an "Add" title, and accept merely closes it.
 */
#include "textitemdialog.h"

#include "textedit.h"
#include "textitem.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

TextItemDialog::TextItemDialog(TextItem* item, QGraphicsScene* scene, QWidget* parent)
    : QDialog(parent)
    , m_item(item)
    , m_scene(scene)
{
    m_editor = new TextEdit;
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    QPushButton* ok = m_buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_buttonBox->button(QDialogButtonBox::Cancel)->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    // Loaded before textChanged is connected, so the updateUi call at the end is what enables OK
    // for existing text.
    if (m_item) {
        m_editor->textEdit()->setCurrentFont(m_item->font());
        m_editor->setHtml(m_item->toHtml());
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    layout->addWidget(m_buttonBox);

    connect(m_editor, &TextEdit::textChanged, this, &TextItemDialog::updateUi);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &TextItemDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &TextItemDialog::reject);

    // The editor asked for the focus before it joined this window; ask again, or the dialog
    // opens with the font box focused.
    m_editor->textEdit()->setFocus();

    setWindowTitle(tr("%1 - %2 Text Item").arg(QApplication::applicationName(), m_item ? tr("Edit") : tr("Add")));
    updateUi();
}

void TextItemDialog::updateUi()
{
    // Spaces count as text: a single one enables OK.
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!m_editor->textEdit()->toPlainText().isEmpty());
}

void TextItemDialog::accept()
{
    // Loading the HTML leaves the document unmodified, so the flag stands for changes made since.
    // Rejecting matters to TextItem::edit, which emits dirty only for an accepted dialog.
    if (m_item && !m_editor->textEdit()->document()->isModified()) {
        reject();
        return;
    }
    if (m_item) {
        // The font at the editor's cursor becomes the item's default font; passages with their own
        // format keep it through the HTML set afterwards.
        m_item->setFont(m_editor->textEdit()->currentFont());
        m_editor->setFont(m_item->font());
        m_item->setHtml(m_editor->textEdit()->toHtml());
        m_item->update();
    }
    QDialog::accept();
}
