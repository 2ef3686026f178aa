#pragma once

#include <QList>
#include <QPointer>
#include <memory>

namespace jr {
class ViewController;
}

// The screens one flow has opened (a login with the registration or recovery it led
// to, a registration, a recovery), wherever they stand in their stacks by now. Its end
// takes those out and only those: whether the user stayed on them or went back from
// some of them, and whatever was pushed over them meanwhile stays.
class JRScreenFlow {
public:
    // A flow begun inside `outer`: the screens it opens are the outer flow's as well.
    explicit JRScreenFlow(std::shared_ptr<JRScreenFlow> outer = {});

    void add(jr::ViewController *screen);
    bool contains(const jr::ViewController *screen) const;
    // Its screens still standing in a stack, lowest first.
    QList<jr::ViewController *> screens() const;
    // Whether the user is still in it: one of its screens stands in a stack.
    bool isOpen() const { return !screens().isEmpty(); }
    const std::shared_ptr<JRScreenFlow> &outer() const { return m_outer; }

    // Takes its screens out of their stacks: the user lands where the flow began, or
    // stays on what came over it.
    void end(bool animated) const;

private:
    QList<QPointer<jr::ViewController>> m_screens;
    std::shared_ptr<JRScreenFlow> m_outer;
};
