#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>

#include <functional>

// A framed swatch of one colour. A left click asks for a new colour and reports it; setting the
// colour from the program reports nothing.
class ColorChooser : public QLabel
{
    Q_OBJECT
public:
    explicit ColorChooser(QWidget* parent = nullptr);
    ColorChooser(int& red, int& green, int& blue, QWidget* parent = nullptr);
    ~ColorChooser() override;

    QColor color() const { return m_color; }

    // How the swatch asks for a colour: an invalid answer means cancelled. Tests install a
    // scripted answer; an empty handler brings back the colour dialog.
    using AskColorHandler = std::function<QColor(const QColor& current, QWidget* parent)>;
    static void setAskColorHandler(AskColorHandler handler);

Q_SIGNALS:
    void sendColor(QColor color);

public Q_SLOTS:
    void setColor(QColor color);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showColor(const QColor& color);

    QColor m_color;
    QPixmap m_picture;
};
