#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "platform/widgets/ViewController.h"

namespace jr {

// The app's top-level window: portrait phone proportions (375 x 667 points; the
// pad idiom 768 x 1024), resizable. Its root screen fills it.
class Window : public QWidget {
    Q_OBJECT
public:
    static QSize defaultSize(); // by Application::interfaceIdiom()

    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    // The previous root disappears and is detached (hidden, parentless) for its
    // owner to keep or delete; the window owns the new root.
    void setRootViewController(ViewController *controller);
    ViewController *rootViewController() const { return m_root; }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }

    void makeKeyAndVisible();
    static Window *keyWindow();

Q_SIGNALS:
    void minimizedChanged(bool minimized);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<ViewController> m_root;
    QColor m_background = Qt::white;
};

} // namespace jr
