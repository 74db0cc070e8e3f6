#pragma once

#include "widgetbase.h"

// The line widths 1, 2, 3, 5 and 8 pixels, one per row.
class WidgetLineWidth : public WidgetBase
{
    Q_OBJECT
public:
    WidgetLineWidth(QWidget* parent, const QString& objectName);

    static const QList<int>& widths();

Q_SIGNALS:
    void lineWidthChanged(int width);

public Q_SLOTS:
    bool setSelected(int row, int col) override;
    // Selects the width and reports it; a width not offered changes nothing.
    void setCurrentLineWidth(int width);
    // Selects the width without reporting it (optionSelected still follows the row).
    void setCurrentLineWidthNoEmit(int width);

protected:
    void populateOptions() override;
};
