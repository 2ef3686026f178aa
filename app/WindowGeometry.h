#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Brings the window back where the user left it: size, place and maximised state,
// kept in the user defaults under "windowGeometry". A place on a screen that is no
// longer there (or has shrunk) is moved back onto one. Saved a moment after each
// move or resize, so a killed app still comes back where it was.
class WindowGeometry : public QObject {
    Q_OBJECT
public:
    static const QString kDefaultsKey;

    // Restores the window (before it is shown) and watches it from then on.
    explicit WindowGeometry(QWidget *window);
    ~WindowGeometry() override;

    // Stores it now (also done at quit).
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void keepOnScreen();

    QPointer<QWidget> m_window;
    QTimer *m_pending;
    bool m_restored = false;
    bool m_shown = false;
};
