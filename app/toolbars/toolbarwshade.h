#pragma once

#include <QString>
#include <QToolBar>

// The segmentation tool bar. Only what the measurement scene reaches is here so far.
class ToolBarWShade : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolBarWShade(QWidget* parent = nullptr);
    ~ToolBarWShade() override;

public Q_SLOTS:
    // A drawing tool changed; item is the tool, what names the change.
    virtual void ItemChanged(void* item, QString what, void* data);
};
