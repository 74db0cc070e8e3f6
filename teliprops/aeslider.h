#pragma once


#include <QPoint>
#include <QWidget>

// Three markers over one scale: black and white bound a span, grey is the current value.
// Positions are pixels of the width they were set at; values are in range units. Signals come
// only when a drag ends, never while it runs.
class AESLider : public QWidget {
  Q_OBJECT
public:
  explicit AESLider(QWidget *parent = nullptr);

  void setRangeValues(float fullRange, float blackValue, float whiteValue, int currentValue);
  void setLocked(bool locked);

  int blackPosition() const { return m_black; }
  int currentPosition() const { return m_current; }
  int whitePosition() const { return m_white; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void black_changed(int value);
  void curpos_changed(int value);
  void white_changed(int value);

public slots:
  void changeBlack(int value);
  void changeCurpos(int value);
  void changeWhite(int value);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  enum Drag { None = 0, Black = 1, Span = 2, White = 3 };
  int valueOf(int position) const;
  bool hits(int position, QPoint p) const;

  int m_black = 0;
  int m_current = 0;
  int m_white = 0;
  QPoint m_lastMouse;
  float m_fullRange = 0;
  bool m_locked = false;
  int m_drag = None;
};
