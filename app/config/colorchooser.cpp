/*
 * Shows a colour as a filled pixmap on a label and turns a left click into a question for a new
 * one. Program and operator share showColor(), but only mousePressEvent() emits sendColor(), so a
 * receiver may call setColor() without causing a loop. One static handler serves all swatches.
 */
#include "colorchooser.h"

#include <QColorDialog>
#include <QMouseEvent>

namespace {

ColorChooser::AskColorHandler& askColorHandler()
{
    static ColorChooser::AskColorHandler handler;
    return handler;
}

} // namespace

void ColorChooser::setAskColorHandler(AskColorHandler handler)
{
    askColorHandler() = std::move(handler);
}

ColorChooser::ColorChooser(QWidget* parent)
    : QLabel(parent)
    , m_picture(48, 48)
{
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setMargin(3);
    setAlignment(Qt::AlignHCenter);
    showColor(QColor(255, 0, 0, 255));
}

ColorChooser::ColorChooser(int& red, int& green, int& blue, QWidget* parent)
    : ColorChooser(parent)
{
    // The three references are read once; later changes to the caller's integers do not reach the
    // swatch.
    showColor(QColor(red, green, blue, 255));
}

ColorChooser::~ColorChooser() = default;

void ColorChooser::showColor(const QColor& color)
{
    m_color = color;
    m_picture.fill(color);
    // The label holds its own copy, so refilling m_picture alone would not show.
    setPixmap(m_picture);
}

void ColorChooser::setColor(QColor color)
{
    showColor(color);
}

void ColorChooser::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QColor picked = askColorHandler() ? askColorHandler()(m_color, this) : QColorDialog::getColor(m_color, this);
    if (!picked.isValid())
        return;
    showColor(picked);
    emit sendColor(picked);
}
