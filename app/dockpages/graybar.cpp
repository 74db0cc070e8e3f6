/*
 * Draws the gradient and keeps the handles as pixel positions, from which levels are worked out
 * when needed. The change slots move a handle and report at once; a drag moves it silently and
 * reports on release. Gamma's place is also kept as a fraction of the way from black to white, so
 * that it follows when either end moves.
 */
#include "graybar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cmath>

GrayBar::GrayBar(QWidget* parent, bool gammaHidden)
    : QWidget(parent)
    , m_gammaHidden(gammaHidden)
{
    // The signal sent from here reaches nobody, and the width is not yet the laid-out one; the
    // first resize repeats the reset.
    resetvalues();
}

// At width 500, position 250 is 127.5 and gives 127. Without a width the answer is 0, which avoids
// a division by zero.
int GrayBar::levelAt(int position) const
{
    const int w = width();
    if (w <= 0)
        return 0;
    return int(float(position) / float(w) * 255.0f);
}

// Truncates as levelAt does, so a round trip can lose one: at width 500, level 99 is position 194,
// which reads back as 98. The change slots therefore emit the level they were given.
int GrayBar::positionOf(int level) const
{
    return int(float(width() * level) / 255.0f);
}

void GrayBar::resetvalues()
{
    m_black = 0;
    m_fraction = 0.5f;
    m_gamma = width() / 2;
    m_white = width();
    if (m_gammaHidden)
        emit default_black_white();
    else
        emit default_gamma_black_white();
    update();
}

void GrayBar::changeBlack(int level)
{
    if (level == levelAt(m_black))
        return;
    const int position = positionOf(level);
    // At or past white the handle stays put, yet the level is still reported, so that the owner
    // can answer with a clamped one.
    if (position < m_white)
        m_black = position;
    m_gamma = m_black + int(float(m_white - m_black) * m_fraction);
    update();
    emit black_changed(level);
}

void GrayBar::changeWhite(int level)
{
    if (level == levelAt(m_white))
        return;
    const int position = positionOf(level);
    if (position > m_black)
        m_white = position;
    // Measured from the white end: black 0, white 400 and fraction 0.25 put gamma at 400 - 300 =
    // 100.
    m_gamma = m_white - int((1.0f - m_fraction) * float(m_white - m_black));
    update();
    emit white_changed(level);
}

// The inverse of the formula used on release, on a logarithmic scale around the middle. With the
// ends at 0 and 500, gamma 1 sits at 250, 10 at 0 and 0.1 at 500. Gamma must be above zero for the
// logarithm.
void GrayBar::changeGamma(double gamma)
{
    const float middle = float(m_black) + float(m_white - m_black) * 0.5f;
    const float l = std::log10(float(gamma));
    m_gamma = gamma < 1 ? int(middle - l * (float(m_white) - middle)) : int(middle - l * (middle - float(m_black)));
    if (m_white != m_black)
        m_fraction = float(m_gamma - m_black) / float(m_white - m_black);
    update();
    // The flag serves one call and is cleared here; the handle has already moved, and just the
    // signal is held back.
    if (m_suppress) {
        m_suppress = false;
        return;
    }
    emit gamma_changed(gamma);
}

// The zone is ten pixels wide in the lower half: at height 22, y runs from 11 to 20.
bool GrayBar::inZone(int position, int x, int y) const
{
    const int top = (height() - 1) / 2 + 1;
    return x >= position - 5 && x <= position + 4 && y >= top && y <= height() - 2;
}

void GrayBar::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    const bool black = inZone(m_black, x, y);
    const bool white = inZone(m_white, x, y);
    // Drag states are 1 black, 2 gamma, 3 white and 0 none. Where black and white overlap, black
    // is taken unless it stands at the left edge, where white is the one with room to move away.
    if (black && white && m_black != 0)
        m_drag = 1;
    else if (black && white && m_white != width())
        m_drag = 3;
    else if (black)
        m_drag = 1;
    else if (white)
        m_drag = 3;
    else if (m_gammaHidden)
        m_drag = 0;
    else if (inZone(m_gamma, x, y))
        m_drag = 2;
    else
        m_drag = 0;
}

void GrayBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const int x = event->position().toPoint().x();
    switch (m_drag) {
    case 1:
        // A move beyond the limits is ignored and the handle keeps its last place. Black may land
        // exactly on white.
        if (x < 0 || x > m_white)
            return;
        m_black = x;
        m_gamma = x + int(float(m_white - x) * m_fraction);
        break;
    case 2:
        // With black on white there is no span to take a fraction of.
        if (x < m_black || x > m_white || m_white == m_black)
            return;
        m_fraction = float(x - m_black) / float(m_white - m_black);
        m_gamma = x;
        break;
    case 3:
        if (x < m_black || x > width())
            return;
        m_gamma = x - int((1.0f - m_fraction) * float(x - m_black));
        m_white = x;
        break;
    default:
        return;
    }
    update();
}

void GrayBar::mouseReleaseEvent(QMouseEvent* event)
{
    switch (m_drag) {
    case 1:
        emit black_changed(levelAt(m_black));
        break;
    case 3:
        emit white_changed(levelAt(m_white));
        break;
    case 2: {
        const float x = float(event->position().toPoint().x());
        const float middle = float(m_black) + float(m_white - m_black) * 0.5f;
        // Stays 0, meaning gamma 1, when black and white coincide. With the ends at 0 and 500,
        // releasing at 125 gives 0.5 and so gamma 3.16; at 375 it gives -0.5 and 0.316.
        float t = 0;
        if (x > middle && float(m_white) > middle)
            t = (middle - x) / (float(m_white) - middle);
        else if (x <= middle && middle > float(m_black))
            t = (middle - x) / (middle - float(m_black));
        emit gamma_changed(double(std::pow(10.0f, t)));
        break;
    }
    default:
        break;
    }
    m_drag = 0;
    update();
}

void GrayBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    QLinearGradient gradient(QPointF(0, h / 2), QPointF(w, h / 2));
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(0.5, Qt::darkGray);
    gradient.setColorAt(1, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, (h - 1) / 2 - 1)));
    painter.setPen(Qt::black);
    auto handle = [&](int p, const QColor& fill) {
        painter.setBrush(fill);
        painter.drawPolygon(QPolygon({QPoint(p, (h - 1) / 2 + 1), QPoint(p - 5, h - 1), QPoint(p + 5, h - 1)}));
    };
    handle(m_black, Qt::black);
    handle(m_white, Qt::white);
    // Drawn last, gamma covers the other handles where they overlap, though a press there takes
    // black or white first.
    if (!m_gammaHidden)
        handle(m_gamma, Qt::darkGray);
}

void GrayBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Positions are pixels, so at a new width the old ones would stand for other levels.
    resetvalues();
}
