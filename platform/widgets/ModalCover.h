#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/widgets/ViewTag.h"

class QFrame;
class QShortcut;

namespace jr {

// What alerts and action sheets share: a dimmed cover over a top-level widget that
// swallows touches, a list of button titles, values a caller hangs on it, and the
// show / click / dismiss cycle. It never spins a nested event loop.
class ModalCover : public QWidget {
    Q_OBJECT
public:
    ~ModalCover() override;

    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const { return m_buttonTitles.value(index); }

    // The view tag (see ViewTag.h), by which a window's covers are found again.
    int tag() const { return viewTag(this); }
    void setTag(int tag) { setViewTag(this, tag); }

    // Values a caller hangs on the cover, read back in the completion.
    void setAttachedValue(const QString &key, const QVariant &value) { m_attached.insert(key, value); }
    QVariant attachedValue(const QString &key) const { return m_attached.value(key); }

    // Once closed, the cover deletes itself (default). Turn off to keep and show it again.
    bool deleteWhenDismissed() const { return m_deleteWhenDismissed; }
    void setDeleteWhenDismissed(bool on) { m_deleteWhenDismissed = on; }

    // Shows over the key window (or the active / first top-level widget).
    void show();
    // Shows over host's top-level widget; without one it stays closed.
    void showInView(QWidget *host);
    bool isShowing() const { return m_showing; }

    // What a tap on button index does: closes, then runs the completion.
    // Out-of-range indices are ignored.
    void clickButtonAtIndex(int index);
    // Closes without running the completion.
    void dismiss();
    // What Escape and the other ways back do: the cancel button's answer, or closes
    // without one where the cover has none.
    void cancel();

    // Where show() puts modal panels: the key window, else the active window, else
    // any visible top-level widget; nullptr when there is none.
    static QWidget *defaultHost();
    // True while a cover is shown over window: its keys go to the cover, as its mouse does.
    static bool isCovered(const QWidget *window);
    // The newest cover shown over window (in it, or in a window of its own over it).
    static ModalCover *coverOver(const QWidget *window);
    // shortcut leaves the app (quitting): a cover asks about one thing and does not hold
    // the user in the app, so under it the shortcut still works and the cover is left
    // unanswered.
    static void passesOver(QShortcut *shortcut);

Q_SIGNALS:
    void clickedButtonAtIndex(int index);
    void dismissed();

protected:
    ModalCover();

    // Covers on screen, oldest first, of every kind.
    static QList<ModalCover *> &visibleCovers();
    template <typename T> static QList<T *> visibleOf()
    {
        QList<T *> out;
        for (ModalCover *cover : visibleCovers()) {
            if (auto *typed = qobject_cast<T *>(cover))
                out << typed;
        }
        return out;
    }
    static QFont pixelFont(int px, bool bold);
    // The flat, tinted look of every cover button; the cancel one may be bold.
    static QString buttonStyleSheet(bool bold);
    // The thin grey line between buttons: across a stack, or upright in a row.
    static QFrame *separator(QWidget *parent, Qt::Orientation orientation);
    // Gives widget these accessible words, changing only what differs: every change is
    // an event a screen reader hears.
    static void setSpokenWords(QWidget *widget, const QString &name, const QString &description);

    QPointer<QWidget> m_focusBefore;

    virtual void relayout() = 0;
    virtual void runCompletion(int index) = 0;
    virtual void aboutToPresent() {}
    virtual void didPresent() {}
    // The buttons Escape and Enter press; -1: Escape closes without one, Enter does nothing.
    virtual int escapeButtonIndex() const { return -1; }
    virtual int defaultButtonIndex() const { return -1; }

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab goes round the cover's own controls: what lies under it is out of reach.
    bool focusNextPrevChild(bool next) override;

    QStringList m_buttonTitles; // in index order

private:
    void close(bool runCompletion, int index);

    QHash<QString, QVariant> m_attached;
    bool m_deleteWhenDismissed = true;
    bool m_showing = false;
};

} // namespace jr
