#pragma once

#include "account/screens/JRScreenFlow.h"
#include "ui/widgets/JRBaseController.h"

#include <QPointer>
#include <memory>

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

    // The flow the screen is a step of: one of its own until it joins another.
    const std::shared_ptr<JRScreenFlow> &flow() const { return m_flow; }
    void joinFlow(std::shared_ptr<JRScreenFlow> flow);

protected:
    // The widget focused on every appearance; none leaves the focus where it is.
    void setAppearFocus(QWidget *widget) { m_appearFocus = widget; }
    // Places the screen's widgets for its current size; does nothing before they exist.
    virtual void layoutSubviews() {}

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    // Pushes `next` on this screen's stack as a step of this screen's flow, or as the
    // first screen of a flow of its own inside it.
    void pushStep(jr::ViewController *next);
    void pushInnerFlow(JRAccountScreen *first);

private:
    QPointer<QWidget> m_appearFocus;
    std::shared_ptr<JRScreenFlow> m_flow;
};
