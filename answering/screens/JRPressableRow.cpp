/*
 * Lets marked rows answer the accessibility press action the way they answer the keyboard.
 * markPressableRow installs one process-wide accessibility factory on its first call and tags the
 * row with a dynamic property. Qt then asks the factory for an interface per object, and only
 * tagged widgets get the interface that turns the press action into a Space key press.
 */
#include "answering/screens/JRPressableRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
const char *const kPressable = "jrPressableRow";

class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::ListItem) {}
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The press is delivered as a synthetic Space key press, so it takes the same path as a
        // real Space on the row and needs no handler of its own.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->property(kPressable).toBool())
        return new PressableAccessible(w);
    // Returning null leaves every untagged object to Qt's other factories and its default
    // interfaces.
    return nullptr;
}
} // namespace

void markPressableRow(QWidget *row)
{
    // The static initialiser runs once, so the factory is installed a single time however many
    // rows are marked.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
    row->setProperty(kPressable, true);
}
