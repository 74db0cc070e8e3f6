#pragma once

#include "widgetbase.h"

// The pen styles 1 (solid) to 5 (dash-dot-dot), one per row.
class WidgetDashStyle : public WidgetBase
{
    Q_OBJECT
public:
    WidgetDashStyle(QWidget* parent, const QString& objectName);

    // Translated name of a pen style; null outside 1..5.
    static QString styleText(int style);

Q_SIGNALS:
    void lineDashStyleChanged(int style);

public Q_SLOTS:
    bool setSelected(int row, int col) override;
    void setCurrentDashStyle(int style);
    void setCurrentDashStyleNoEmit(int style);

protected:
    void populateOptions() override;
};
