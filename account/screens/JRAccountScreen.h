#pragma once

#include "ui/widgets/JRBaseController.h"

#include <QPointer>

// The frame every account screen shares: the navigation bar shows while the
// screen is up and hides when it goes, a chosen field takes the focus once the
// screen has appeared, and a resize lays the screen out again, in formRect().
class JRAccountScreen : public JRBaseController {
    Q_OBJECT
public:
    // The widest a form gets: on a wide window it is a column in the middle.
    static constexpr int kFormWidth = 480;

    explicit JRAccountScreen(QWidget *parent = nullptr);
    ~JRAccountScreen() override;

    // Where the form goes: the whole screen on a phone, else a centred column.
    QRect formRect() const;

protected:
    // The widget focused on every appearance; none leaves the focus where it is.
    void setAppearFocus(QWidget *widget) { m_appearFocus = widget; }
    // Places the screen's widgets for its current size; does nothing before they exist.
    virtual void layoutSubviews() {}

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_appearFocus;
};
