#pragma once

#include <QWidget>

// A grey gradient with draggable black, gamma and white handles. Positions are pixels from the
// left edge; a position p stands for the level trunc(p / width * 255). Every level reaches the
// owner by a signal, whether it came from a drag or from a change* slot.
class GrayBar : public QWidget
{
    Q_OBJECT

public:
    explicit GrayBar(QWidget* parent = nullptr, bool gammaHidden = false);

    QSize sizeHint() const override { return {500, 22}; }
    QSize minimumSizeHint() const override { return {400, 22}; }

    // Swallows the echo of the next changeGamma, which then emits nothing.
    void setSuppressGamma(bool on) { m_suppress = on; }
    bool suppressGamma() const { return m_suppress; }
    int blackPosition() const { return m_black; }
    int gammaPosition() const { return m_gamma; }
    int whitePosition() const { return m_white; }
    float gammaFraction() const { return m_fraction; }
    int dragState() const { return m_drag; }
    int levelAt(int position) const;
    int positionOf(int level) const;

Q_SIGNALS:
    void black_changed(int level);
    void gamma_changed(double gamma);
    void white_changed(int level);
    void default_gamma_black_white();
    void default_black_white();

public Q_SLOTS:
    void resetvalues();
    void changeBlack(int level);
    void changeGamma(double gamma);
    void changeWhite(int level);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool inZone(int handle, int x, int y) const;

    bool m_suppress = false;
    int m_black = 0;
    int m_gamma = 0;
    int m_white = 0;
    float m_fraction = 0.5f;
    const bool m_gammaHidden;
    int m_drag = 0;
};
