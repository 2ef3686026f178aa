#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/widgets/ViewTag.h"

#include <functional>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace jr {

// A block-based action sheet: a dimmed cover over the key window with a panel of
// buttons rising from the bottom. Non-blocking, like AlertView.
//
// Button indices: the other buttons count from 0 in the order given; the cancel
// button, when there is one, comes last (it is drawn apart at the bottom).
class ActionSheet : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(jr::ActionSheet *sheet, int buttonIndex)>;

    ActionSheet(const QString &title, const QString &cancelButtonTitle = {},
                const QStringList &otherButtonTitles = {}, Completion completion = {});
    ~ActionSheet() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The title's label, for a caller that restyles it in willPresent().
    QLabel *titleLabel() const { return m_titleLabel; }

    // Adds a button before the cancel button and answers its index.
    int addButtonWithTitle(const QString &title);
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelTitle.isNull() ? -1 : int(m_buttonTitles.size()) - 1; }

    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    // The view tag (see ViewTag.h), by which a window's sheets are found again.
    int tag() const { return viewTag(this); }
    void setTag(int tag) { setViewTag(this, tag); }

    void setAttachedValue(const QString &key, const QVariant &value) { m_attached.insert(key, value); }
    QVariant attachedValue(const QString &key) const { return m_attached.value(key); }

    bool deleteWhenDismissed() const { return m_deleteWhenDismissed; }
    void setDeleteWhenDismissed(bool on) { m_deleteWhenDismissed = on; }

    // Shows over the key window (or the active / first top-level widget).
    void show();
    // Shows over host's top-level widget.
    void showInView(QWidget *host);
    bool isShowing() const { return m_showing; }

    void clickButtonAtIndex(int index);
    void dismiss();

    static QList<ActionSheet *> visibleSheets();

Q_SIGNALS:
    // Just before it appears; the title label can still be restyled.
    void willPresent(jr::ActionSheet *sheet);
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
    QString m_cancelTitle;
    QStringList m_buttonTitles; // in index order, cancel last
    Completion m_completion;
    QHash<QString, QVariant> m_attached;
    bool m_deleteWhenDismissed = true;
    bool m_showing = false;

    QWidget *m_panel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QVBoxLayout *m_buttonBox = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace jr
