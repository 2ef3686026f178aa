#pragma once

#include "ui/views/JRMenu.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

// The selection marker under the chosen entry of a scroll menu. The menu places it
// with setFrame(); subclasses may adjust the frame to their content.
class JRIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit JRIndicatorView(const QRectF &frame = QRectF(0, 0, 50, 3), QWidget *parent = nullptr);
    static JRIndicatorView *initIndicatorView();

    virtual qreal indicatorViewHeight() const { return 3; }
    virtual void setFrame(const QRectF &frame);
    // The frame as last set, before rounding to whole pixels.
    QRectF frame() const { return m_frame; }

protected:
    QRectF m_frame;
};

// A 3-point bar in the app's blue.
class JRNormalIndicatorView : public JRIndicatorView {
    Q_OBJECT
public:
    explicit JRNormalIndicatorView(const QRectF &frame = QRectF(0, 0, 50, 3), QWidget *parent = nullptr);
    static JRNormalIndicatorView *initIndicatorView();
    qreal indicatorViewHeight() const override { return 3; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A 1-point line in the app's blue.
class JRSmallLineIndicatorView : public JRIndicatorView {
    Q_OBJECT
public:
    explicit JRSmallLineIndicatorView(const QRectF &frame = QRectF(0, 0, 50, 1), QWidget *parent = nullptr);
    static JRSmallLineIndicatorView *initIndicatorView();
    qreal indicatorViewHeight() const override { return 1; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A line with an upward notch in its middle, narrowed to the title of the button
// it stands under: the title's width plus a quarter of the spare width each side.
class JRUpTriangleIndicatorView : public JRIndicatorView {
    Q_OBJECT
public:
    explicit JRUpTriangleIndicatorView(const QRectF &frame = QRectF(0, 0, 50, 20), QWidget *parent = nullptr);
    static JRUpTriangleIndicatorView *initIndicatorView();
    qreal indicatorViewHeight() const override { return 20; }
    void setFrame(const QRectF &frame) override;

    qreal arrowSize() const { return m_arrowSize; }
    void setArrowSize(qreal size);

    void setButton(JRMenuButton *button) { m_button = button; }
    JRMenuButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_arrowSize = 10;
    QPointer<JRMenuButton> m_button;
};
