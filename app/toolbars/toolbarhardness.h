#pragma once

#include <QString>
#include <QToolBar>

class AbstractBaseItem;

// The micro-hardness tool bar. Only what the measurement scene reaches is here so far.
class ToolBarHardness : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolBarHardness(QWidget* parent = nullptr);
    ~ToolBarHardness() override;

public Q_SLOTS:
    // A drawing tool changed; item is the tool, what names the change.
    virtual void ItemChanged(void* item, QString what, void* data);
    // The scene has just created a drawing tool on a mouse press.
    virtual void NewToolOnMouseDown(AbstractBaseItem* item);
};
