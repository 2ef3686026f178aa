#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QVariantAnimation;

namespace jr {

// An on/off switch: a rounded track tinted when on and a white knob that slides
// across. Space, Enter, a click and a screen reader's toggle change it; the change
// handler gets the new state. setOn changes it quietly.
class SwitchControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchControl(QWidget *parent = nullptr);

    void setOn(bool on, bool animated);
    bool isOn() const { return isChecked(); }
    void setOnTintColor(const QColor &color) { m_onTint = color; update(); }
    QColor onTintColor() const { return m_onTint; }
    void setContrastColor(const QColor &color) { m_contrast = color; update(); }
    // Runs after every change the user makes.
    void setChangeHandler(std::function<void(bool on)> handler) { m_handler = std::move(handler); }

    QSize sizeHint() const override { return {40, 25}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_onTint = QColor(0x29, 0x62, 0xa9);
    QColor m_contrast = Qt::white;
    qreal m_knob = 0; // 0 off .. 1 on
    QVariantAnimation *m_animation = nullptr;
    std::function<void(bool)> m_handler;
    bool m_quiet = false; // setOn is changing it
};

} // namespace jr
