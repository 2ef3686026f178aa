#pragma once

#include "ui/widgets/JRBaseController.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <functional>

#include <QPushButton>

class QShortcut;

// The square crop of a chosen picture: the picture fills a square frame, the user
// drags it into place and zooms with the wheel, or moves it with the arrow keys and
// zooms with + and - (Ctrl too; 0 fills the frame again) wherever the keys are on the
// screen; "选取" hands over the square.
class JRAvatarCropController : public JRBaseController {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage &square)>;
    // Side of the handed-over image, in pixels.
    static constexpr int kOutputSide = 400;

    JRAvatarCropController(const QImage &image, Done done, QWidget *parent = nullptr);

    // The square the frame holds now, at kOutputSide.
    QImage croppedImage() const;
    QRectF cropFrame() const;
    // The part of the picture the frame holds, in the picture's pixels.
    QRectF cropRect() const;
    QPushButton *chooseButton() const { return m_choose; }
    // Zoom factor relative to "fills the frame" (1..4).
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    void moveImageBy(const QPointF &delta);

    void choose();
    void leftButtonClicked() override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewWillAppear(bool animated) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF imageRect() const;
    void clampOffset();
    void addKeys();
    void enableKeys(bool on);

    QImage m_image;
    QPixmap m_shown; // m_image at its last shown size
    Done m_done;
    qreal m_zoom = 1.0;
    QPointF m_offset; // image centre relative to the frame centre, in points
    QPointF m_lastPos;
    QPointer<QPushButton> m_choose;
    QList<QShortcut *> m_keys;
};
