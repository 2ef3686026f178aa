#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/widgets/ViewTag.h"
#include <QHash>

#include <functional>

class QLabel;
class QVBoxLayout;
class QBoxLayout;
class QPushButton;

namespace jr {

// A block-based modal alert: a dimmed cover over the key window (or the active
// top-level widget) with a panel of title, message and buttons. It never spins a
// nested event loop; the completion runs when a button is tapped.
//
// Button indices: the cancel button, when there is one, is 0; the other buttons
// follow in the order given. Without a cancel button the others count from 0.
class AlertView : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(jr::AlertView *alert, int buttonIndex)>;

    AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle = {},
              const QStringList &otherButtonTitles = {}, Completion completion = {});
    ~AlertView() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString message() const { return m_message; }
    void setMessage(const QString &message);

    // Appends a button and answers its index.
    int addButtonWithTitle(const QString &title);
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; } // -1 without a cancel button

    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    // Values a caller hangs on the alert, read back in the completion.
    // The view tag (see ViewTag.h), by which a window's alerts are found again.
    int tag() const { return viewTag(this); }
    void setTag(int tag) { setViewTag(this, tag); }

    void setAttachedValue(const QString &key, const QVariant &value) { m_attached.insert(key, value); }
    QVariant attachedValue(const QString &key) const { return m_attached.value(key); }

    // Once closed, the alert deletes itself (default). Turn off to keep and show it again.
    bool deleteWhenDismissed() const { return m_deleteWhenDismissed; }
    void setDeleteWhenDismissed(bool on) { m_deleteWhenDismissed = on; }

    // Shows over the key window (or the active / first top-level widget).
    void show();
    // Shows over host's top-level widget.
    void showInView(QWidget *host);
    bool isShowing() const { return m_showing; }

    // What a tap on button index does: closes the alert, then runs the completion.
    // Out-of-range indices are ignored.
    void clickButtonAtIndex(int index);
    // Closes the alert without running the completion.
    void dismiss();

    // The alerts on screen, oldest first.
    static QList<AlertView *> visibleAlerts();

    // Where show() puts modal panels: the key window, else the active window, else
    // any visible top-level widget; nullptr when there is none.
    static QWidget *defaultHost();

Q_SIGNALS:
    void clickedButtonAtIndex(int index);
    void dismissed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rebuildButtons();
    void relayout();
    void close(bool runCompletion, int index);

    QString m_title;
    QString m_message;
    QStringList m_buttonTitles; // in index order
    int m_cancelIndex = -1;
    Completion m_completion;
    QHash<QString, QVariant> m_attached;
    bool m_deleteWhenDismissed = true;
    bool m_showing = false;

    QWidget *m_panel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QWidget *m_buttonArea = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace jr
