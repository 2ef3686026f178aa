#pragma once

// What a screen reader would find on a screen: every control it can operate
// must be named in Chinese words, never by a picture's file name.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace jr::test {

inline bool isSpokenName(const QString &name)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    static const QRegularExpression fileLike(QStringLiteral("@\\dx|\\.(png|jpe?g|svg|gif)$|_(a|ina)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return !name.trimmed().isEmpty() && cjk.match(name).hasMatch() && !fileLike.match(name).hasMatch();
}

inline bool isOperable(QWidget *w)
{
    if (qobject_cast<QScrollBar *>(w))
        return false; // scroll bars are read by their position, not a name
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w)
        || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QComboBox *>(w);
}

// "class objectName: 'name'" of each shown control under root (root included)
// that has no spoken name, and of each shown list row without one.
inline QStringList unnamedControls(QWidget *root)
{
    QStringList bad;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : std::as_const(all)) {
        if (!w->isVisible() || w->window()->isHidden())
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface)
            continue;
        if (isOperable(w)) {
            const QString name = iface->text(QAccessible::Name);
            if (!isSpokenName(name))
                bad << QStringLiteral("%1 %2: '%3'").arg(QString::fromLatin1(w->metaObject()->className()),
                                                         w->objectName(), name);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface *row = iface->child(i);
                if (!row || row->object() || row->state().invisible)
                    continue;
                if (row->text(QAccessible::Name).trimmed().isEmpty())
                    bad << QStringLiteral("row %1 of %2 %3: unnamed")
                               .arg(i)
                               .arg(QString::fromLatin1(view->metaObject()->className()), view->objectName());
            }
        }
    }
    return bad;
}

} // namespace jr::test
