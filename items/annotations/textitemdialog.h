#pragma once

#include <QDialog>

class QDialogButtonBox;
class QGraphicsScene;
class TextEdit;
class TextItem;

// Modal editor of a note's rich text. OK stays disabled while the text is empty; OK without a
// change counts as Cancel.
class TextItemDialog : public QDialog
{
    Q_OBJECT

public:
    TextItemDialog(TextItem* item, QGraphicsScene* scene, QWidget* parent = nullptr);

    TextEdit* editor() const { return m_editor; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void updateUi();

private:
    TextEdit* m_editor = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    TextItem* m_item = nullptr;
    QGraphicsScene* m_scene = nullptr;
};
