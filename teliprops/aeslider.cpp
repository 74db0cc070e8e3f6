/*
 * Draws a gradient bar with three triangular markers and lets the mouse move the outer two. Marker
 * positions are kept in pixels, and setRangeValues gives the scale by which valueOf turns them
 * into range values. A press stores in m_drag what was grabbed, moves shift the pixels within
 * limits, and the release emits the new values; the slots and setRangeValues move markers from
 * code.
 */
#include "aeslider.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

AESLider::AESLider(QWidget *parent) : QWidget(parent) {}

// Truncates: with a width of 200 and a range of 1000, pixel 50 gives 250.
int AESLider::valueOf(int position) const
{
  return int(float(position) / float(width()) * m_fullRange);
}

// fullRange is a divisor and must not be zero. The signals carry the value of the whole pixel, not
// the argument: with a width of 200 and a range of 1000, black 252 lands on pixel 50 and is
// emitted as 250.
void AESLider::setRangeValues(float fullRange, float blackValue, float whiteValue, int currentValue)
{
  m_fullRange = fullRange;
  const float w = float(width());
  m_black = int(w * (blackValue / fullRange));
  m_white = int(w * (whiteValue / fullRange));
  m_current = int(w * (float(currentValue) / fullRange));
  emit black_changed(valueOf(m_black));
  emit white_changed(valueOf(m_white));
  update();
}

void AESLider::setLocked(bool locked)
{
  m_locked = locked;
}

// Until a range is set there is no scale to map a value onto: the slots wait for one.
void AESLider::changeBlack(int value)
{
  if (!(m_fullRange > 0) || valueOf(m_black) == value)
    return;
  const int p = int(float(width() * value) / m_fullRange);
  if (p < m_white)
    m_black = p;
  update();
  emit black_changed(value);
}

void AESLider::changeWhite(int value)
{
  if (!(m_fullRange > 0) || valueOf(m_white) == value)
    return;
  const int p = int(float(width() * value) / m_fullRange);
  if (p > m_black)
    m_white = p;
  update();
  emit white_changed(value);
}

// Moves grey without a signal or a check against the other two markers.
void AESLider::changeCurpos(int value)
{
  if (!(m_fullRange > 0) || valueOf(m_current) == value)
    return;
  m_current = int(float(width()) * (float(value) / m_fullRange));
  update();
}

QSize AESLider::sizeHint() const
{
  return {222, 22};
}

QSize AESLider::minimumSizeHint() const
{
  return {242, 22};
}

void AESLider::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  const int w = width(), h = height();
  QLinearGradient gradient(0, h / 2, w, h / 2);
  gradient.setColorAt(0, Qt::black);
  gradient.setColorAt(0.5, Qt::darkGray);
  gradient.setColorAt(1, Qt::white);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRect(0, 0, w - 1, (h - 1) / 2);
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  const auto marker = [&](int p, const QColor &fill) {
    painter.setBrush(fill);
    // The tip is just under the bar and the base on the bottom edge: at height 22 they lie at y 11
    // and y 21.
    const QPoint triangle[3] = {{p, (h - 1) / 2 + 1}, {p - 5, h - 1}, {p + 5, h - 1}};
    painter.drawPolygon(triangle, 3);
  };
  marker(m_black, Qt::black);
  marker(m_white, Qt::white);
  marker(m_current, Qt::darkGray); // last, so the current value stays visible
}

bool AESLider::hits(int position, QPoint p) const
{
  const int h = height();
  // Tests a box around the triangle, not its slanted sides.
  return p.x() >= position - 5 && p.x() <= position + 4 && p.y() >= (h - 1) / 2 + 1 && p.y() <= h - 2;
}

// The order of the tests decides: when locked, grey wins over an end that overlaps it, otherwise
// it comes last. Grabbing grey moves both ends as a span, not grey itself.
void AESLider::mousePressEvent(QMouseEvent *event)
{
  const QPoint p = event->position().toPoint();
  const bool onBlack = hits(m_black, p), onWhite = hits(m_white, p), onGrey = hits(m_current, p);
  // Overlapping ends: grab the one that can still move.
  if (m_locked && onGrey)
    m_drag = Span;
  else if (onBlack && onWhite && m_black != 0)
    m_drag = Black;
  else if (onBlack && onWhite && m_white != width())
    m_drag = White;
  else if (onBlack)
    m_drag = Black;
  else if (onWhite)
    m_drag = White;
  else if (onGrey)
    m_drag = Span;
  else
    m_drag = None;
  m_lastMouse = p;
}

void AESLider::mouseMoveEvent(QMouseEvent *event)
{
  const int x = event->position().toPoint().x();
  switch (m_drag) {
  case Black:
    if (x >= 0 && x < m_current && x < m_white) {
      m_black = x;
      update();
    }
    break;
  case White:
    if (x > m_black && x > m_current && x <= width()) {
      m_white = x;
      update();
    }
    break;
  case Span: {
    // With the pointer last at 100 and now at 104, right of grey, both ends move 4 to the right.
    const int d = std::abs(m_lastMouse.x() - x);
    // The side of the grey marker the pointer is on gives the direction, not the motion.
    if (x > m_current) {
      // Locked mode also refuses a step that would carry an end across grey.
      const bool fits = m_locked ? m_current + d < m_white && m_black + d < m_current && m_white + d < width()
                                 : m_white + d < width();
      if (fits) {
        m_black += d;
        m_white += d;
        update();
      }
    } else {
      const bool fits = m_locked ? m_current - d > m_black && m_white - d > m_current && m_black - d > 0
                                 : m_black - d > 0;
      if (fits) {
        m_black -= d;
        m_white -= d;
        update();
      }
    }
    // Updated after a refused step too, so refused distances do not add up.
    m_lastMouse.setX(x);
    break;
  }
  default:
    break;
  }
}

void AESLider::mouseReleaseEvent(QMouseEvent *)
{
  if (m_drag == Black || m_drag == Span)
    emit black_changed(valueOf(m_black));
  if (m_drag == White || m_drag == Span)
    emit white_changed(valueOf(m_white));
  m_drag = None;
  update();
}

void AESLider::resizeEvent(QResizeEvent *)
{
  update();
}
