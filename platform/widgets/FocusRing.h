#pragma once

#include <QPointer>
#include <QWidget>

namespace jr {

// A ring drawn around the widget that has keyboard focus once the keyboard moved
// it there (Tab, Shift+Tab): the app's flat buttons and fields otherwise give no
// sign of where the keys go. A mouse click hides it again.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Watches the whole application from now on; later calls do nothing.
    static void install();
    // Rings `target`, which has just been given the keys, whatever moved them there:
    // a panel that places the keys itself on what Return would press. Installs.
    static void showOn(QWidget *target);
    // The ring while shown, else nullptr.
    static FocusRing *current();
    // Whether a key was pressed since the last mouse press: a view that marks its own
    // focus marks it then, and not where a click put the focus.
    static bool keysInUse();
    QWidget *target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class FocusRingWatcher;
    explicit FocusRing(QWidget *window);
    void place();

    QPointer<QWidget> m_target;
};

} // namespace jr
