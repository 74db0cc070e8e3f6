#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SwsContext;

// The live picture of a recording, a child of the caller's window. It pulls the newest frame on
// the GUI thread at its own pace; the capture side never waits for it. Stretched over the whole
// widget, or letterboxed on black.
class AsfPreview final : public QWidget
{
    Q_OBJECT
public:
    // The source hands out the newest YUY2 frame once, or false when none is new.
    using Source = std::function<bool(std::vector<uint8_t> &yuy2, int &width, int &height)>;

    AsfPreview(QWidget *parent, Source source, bool letterBox);
    ~AsfPreview() override;

    const QImage &picture() const { return m_picture; }
    bool letterBoxed() const { return m_letterBox; }
    // Where the picture is drawn inside the widget.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pull();

    Source m_source;
    bool m_letterBox;
    QTimer m_timer;
    std::vector<uint8_t> m_frame;
    QImage m_picture;
    // Frees with FFmpeg's own call, which this header does not include.
    struct ScalerFree
    {
        void operator()(SwsContext *scaler) const;
    };
    std::unique_ptr<SwsContext, ScalerFree> m_scaler;
};
