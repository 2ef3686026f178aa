#include "platform/widgets/Accessibility.h"

#include "platform/widgets/ModalCover.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/RefreshableListView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>

namespace jr::a11y {
namespace {

class ListAccessible;

// What a row is read as: its accessible text, else what it shows.
QString rowNameOf(const QModelIndex &i)
{
    const QString name = i.data(Qt::AccessibleTextRole).toString();
    return name.isEmpty() ? i.data(Qt::DisplayRole).toString() : name;
}

// One row of a kit list. Rows are not QObjects: the list keeps them registered
// by row and drops them whenever its model moves rows around.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(QListView *view, int row)
        : m_view(view), m_row(row)
    {
    }

    bool isValid() const override { return m_view && index().isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    // A row showing a widget of its own holds it as its one child.
    QAccessibleInterface *child(int i) const override
    {
        QWidget *w = i == 0 ? cells() : nullptr;
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QWidget *w = cells();
        return w && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(x, y) ? child(0) : nullptr;
    }
    int childCount() const override { return cells() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        return c && c->object() && c->object() == cells() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        const QModelIndex i = index();
        if (!i.isValid())
            return {};
        if (t == QAccessible::Name)
            return rowNameOf(i);
        if (t == QAccessible::Description)
            return i.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const QModelIndex i = index();
        const Qt::ItemFlags f = i.flags();
        s.focusable = true;
        s.selectable = f.testFlag(Qt::ItemIsSelectable);
        s.disabled = !f.testFlag(Qt::ItemIsEnabled);
        s.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(i);
        s.focused = m_view->hasFocus() && m_view->currentIndex() == i;
        s.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(i));
        s.offscreen = s.invisible;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && index().flags().testFlag(Qt::ItemIsEnabled) ? QStringList{pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override
    {
        if (name != pressAction() || !isValid() || !index().flags().testFlag(Qt::ItemIsEnabled))
            return;
        const QModelIndex i = index();
        m_view->scrollTo(i);
        m_view->setCurrentIndex(i);
        // What Enter does: screens open their rows on activated().
        Q_EMIT m_view->activated(i);
    }

private:
    QWidget *cells() const { return isValid() ? m_view->indexWidget(index()) : nullptr; }
    QModelIndex index() const
    {
        if (!m_view || !m_view->model())
            return {};
        return m_view->model()->index(m_row, m_view->modelColumn(), m_view->rootIndex());
    }

    QPointer<QListView> m_view;
    int m_row;
};

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~ListAccessible() override
    {
        for (const auto &c : std::as_const(m_connections))
            QObject::disconnect(c);
        clear();
    }

    QListView *view() const { return static_cast<QListView *>(widget()); }

    int childCount() const override { return rowCount() + int(extras().size()); }
    QAccessibleInterface *child(int i) const override
    {
        const int rows = rowCount();
        if (i < 0 || i >= childCount())
            return nullptr;
        if (i >= rows)
            return QAccessible::queryAccessibleInterface(extras().at(i - rows));
        // A row of widgets with no words of its own (a grid line of cards), or one a widget
        // is lent to while in view, is read as those widgets.
        if (QWidget *cells = rowWidget(i); cells && (rowName(i).isEmpty() || isLent(i)))
            return QAccessible::queryAccessibleInterface(cells);
        watchModel();
        auto it = m_rows.constFind(i);
        if (it != m_rows.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *row = new RowAccessible(view(), i);
        m_rows.insert(i, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        if (!c)
            return -1;
        if (c->object()) {
            if (auto *list = qobject_cast<RefreshableListView *>(view())) {
                for (const auto &lent : list->lentRowWidgets())
                    if (lent.second == c->object())
                        return lent.first;
            }
            for (int r = 0, n = rowCount(); r < n; ++r)
                if (indexWidget(r) == c->object() && rowName(r).isEmpty())
                    return r;
            const int at = int(extras().indexOf(qobject_cast<QWidget *>(c->object())));
            return at < 0 ? -1 : rowCount() + at;
        }
        for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
            if (QAccessible::accessibleInterface(*it) == c)
                return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QList<QWidget *> more = extras();
        for (QWidget *w : more)
            if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(w);
        const QPoint p = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex i = view()->indexAt(p);
        return i.isValid() ? child(i.row()) : nullptr;
    }

private:
    QModelIndex rowIndex(int row) const
    {
        const QAbstractItemModel *m = view()->model();
        return m ? m->index(row, view()->modelColumn(), view()->rootIndex()) : QModelIndex();
    }
    QWidget *indexWidget(int row) const { return view()->indexWidget(rowIndex(row)); }
    QWidget *rowWidget(int row) const
    {
        if (auto *list = qobject_cast<RefreshableListView *>(view()))
            return list->rowWidget(rowIndex(row));
        return indexWidget(row);
    }
    bool isLent(int row) const
    {
        auto *list = qobject_cast<RefreshableListView *>(view());
        return list && list->isRowLent(rowIndex(row));
    }
    QString rowName(int row) const { return rowNameOf(rowIndex(row)); }
    int rowCount() const
    {
        const QAbstractItemModel *m = view()->model();
        return m ? m->rowCount(view()->rootIndex()) : 0;
    }
    // Widgets laid on the list itself (a banner above the rows): reachable after the rows.
    QList<QWidget *> extras() const
    {
        QList<QWidget *> out;
        for (QObject *o : view()->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w == view()->viewport() || w->isWindow() || !w->isVisible()
                || w->testAttribute(Qt::WA_TransparentForMouseEvents) || w->findChild<QScrollBar *>())
                continue;
            out << w;
        }
        return out;
    }
    void watchModel() const
    {
        QAbstractItemModel *m = view()->model();
        if (m == m_model)
            return;
        for (const auto &c : m_connections)
            QObject::disconnect(c);
        m_connections.clear();
        clear();
        m_model = m;
        if (!m)
            return;
        // Rows are cached by position: any change in the rows' order starts over.
        auto drop = [this] { clear(); };
        m_connections << QObject::connect(m, &QAbstractItemModel::modelReset, view(), drop)
                      << QObject::connect(m, &QAbstractItemModel::layoutChanged, view(), drop)
                      << QObject::connect(m, &QAbstractItemModel::rowsInserted, view(), drop)
                      << QObject::connect(m, &QAbstractItemModel::rowsRemoved, view(), drop)
                      << QObject::connect(m, &QAbstractItemModel::rowsMoved, view(), drop);
    }
    void clear() const
    {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
        m_rows.clear();
    }

    mutable QHash<int, QAccessible::Id> m_rows;
    mutable QPointer<QAbstractItemModel> m_model;
    mutable QList<QMetaObject::Connection> m_connections;
};

// What a HUD says: its title and its detail line (a toast has only the latter).
QString hudText(const ProgressHUD *hud)
{
    QStringList parts;
    for (const QString &t : {hud->labelText(), hud->detailsLabelText()})
        if (!t.trimmed().isEmpty())
            parts << t.trimmed();
    return parts.join(QLatin1Char(' '));
}

// Text shown as a whole, read through the text interface a screen reader reads a
// notice by (a name alone is not read as its text). No caret, no selection.
class ShownText : public QAccessibleTextInterface {
public:
    virtual QString shown() const = 0;

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, qMin<int>(endOffset, int(all.size())) - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = qMax(offset, characterCount());
        return {};
    }
};

const char kQuiet[] = "jrQuietNotice";

// A HUD's panel is painted; it is read as an alert with its texts.
class HudAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit HudAccessible(ProgressHUD *hud)
        : QAccessibleWidget(hud, QAccessible::AlertMessage)
    {
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString shown() const override { return hudText(static_cast<ProgressHUD *>(widget())); }
    QAccessible::Role role() const override
    {
        return widget()->property(kQuiet).toBool() ? QAccessible::StaticText : QAccessible::AlertMessage;
    }
    QString text(QAccessible::Text t) const override
    {
        auto *hud = static_cast<ProgressHUD *>(widget());
        if (t == QAccessible::Name)
            return hudText(hud);
        return QAccessibleWidget::text(t);
    }
};

// An alert or a sheet: a modal alert, named by what it asks (its accessible name, the
// rest of its words the description). Without words of its own it is a plain dialog:
// an empty alert would be told as nothing.
class CoverAccessible : public QAccessibleWidget {
public:
    explicit CoverAccessible(ModalCover *cover)
        : QAccessibleWidget(cover, QAccessible::AlertMessage)
    {
    }
    QAccessible::Role role() const override
    {
        return widget()->accessibleName().trimmed().isEmpty() ? QAccessible::Dialog : QAccessible::AlertMessage;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

struct Pressable {
    std::function<void()> press;
    QAccessible::Role role;
};
QHash<const QObject *, Pressable> &pressables()
{
    static QHash<const QObject *, Pressable> map;
    return map;
}

// A pressable label still reads as the text it shows.
class PressableAccessible : public QAccessibleWidget, public ShownText {
public:
    PressableAccessible(QWidget *w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface && label())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    QStringList actionNames() const override
    {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    // A checkable button says whether it is checked, whatever role it is read with.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto *button = qobject_cast<const QAbstractButton *>(widget()); button && button->isCheckable()) {
            s.checkable = true;
            s.checked = button->isChecked();
        }
        return s;
    }
    void doAction(const QString &name) override
    {
        if (name != pressAction() || !widget()->isEnabled())
            return;
        const auto it = pressables().constFind(widget());
        if (it != pressables().constEnd() && it->press)
            it->press();
    }

private:
    QLabel *label() const { return qobject_cast<QLabel *>(widget()); }
    // What the label shows, as plain text.
    QString shown() const override
    {
        QLabel *l = label();
        if (!l)
            return {};
        return l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text())
            ? l->text()
            : QTextDocumentFragment::fromHtml(l->text()).toPlainText();
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (const auto it = pressables().constFind(object); it != pressables().constEnd())
        return new PressableAccessible(static_cast<QWidget *>(object), it->role);
    // Every list of rows but a combo box's pop-up, which Qt reads well itself.
    if (auto *list = qobject_cast<QListView *>(object); list && !list->window()->windowFlags().testFlag(Qt::Popup))
        return new ListAccessible(list);
    if (auto *hud = qobject_cast<ProgressHUD *>(object))
        return new HudAccessible(hud);
    if (auto *cover = qobject_cast<ModalCover *>(object))
        return new CoverAccessible(cover);
    if (auto *bar = qobject_cast<NavigationBar *>(object))
        return new QAccessibleWidget(bar, QAccessible::Heading);
    return nullptr;
}

void installOnStart()
{
    install();
    // The widgets' own factory is installed after the start-up functions, and the
    // last one installed is asked first: once the loop runs, ours goes last again.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { install(); }, Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(installOnStart)

} // namespace

void install()
{
    // Asked before any factory installed earlier (Qt's own would give a plain
    // QListView rows without the press action).
    QAccessible::removeFactory(factory);
    QAccessible::installFactory(factory);
}

void setPressHandler(QWidget *widget, std::function<void()> press, QAccessible::Role role)
{
    install();
    if (!widget)
        return;
    if (!pressables().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { pressables().remove(widget); });
    pressables().insert(widget, Pressable{std::move(press), role});
    // An interface made before (a name change makes one) would lack the action.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<PressableAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

std::function<void(QWidget *, const QString &)> &announcementListener()
{
    static std::function<void(QWidget *, const QString &)> listener;
    return listener;
}

void setAnnouncementListener(std::function<void(QWidget *source, const QString &text)> listener)
{
    announcementListener() = std::move(listener);
}

void announce(QWidget *source, bool justShown)
{
    if (!source || source->property(kQuiet).toBool())
        return;
    if (!justShown && source->isVisible()) {
        // Told again with a new text (a spinner turned into its result): a reader reads
        // a showing object when it comes to it, so the showing told before, read now,
        // would say the new text too, and the new showing say it again. The new text
        // comes with an object of its own; the old one is gone before it is read.
        QAccessibleInterface *old = QAccessible::queryAccessibleInterface(source);
        if (old) {
            QAccessibleEvent hidden(old, QAccessible::ObjectHide);
            QAccessible::updateAccessibility(&hidden);
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        }
    }
    if (announcementListener()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(source);
        QStringList words;
        for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description})
            if (const QString w = iface ? iface->text(t).trimmed() : QString(); !w.isEmpty())
                words << w;
        announcementListener()(source, words.join(QLatin1Char(' ')));
    }
    // Just shown, its showing told it with its words: a name change on top would have
    // it read twice. Told again, the new object comes with its new words.
    if (!justShown && source->isVisible()) {
        QAccessibleEvent named(source, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent shown(source, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void setQuiet(QWidget *hud, bool quiet)
{
    if (hud)
        hud->setProperty(kQuiet, quiet);
}

} // namespace jr::a11y
