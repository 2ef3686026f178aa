/*
 * Appends an icon and a centred, wrapped note naming the section to a screen's vertical layout,
 * creating one with 24-pixel margins when the screen has none.
 */
#include "ui/widgets/JRPlaceholder.h"

#include "platform/widgets/ImageNamed.h"

#include <QLabel>
#include <QVBoxLayout>

QLabel *addUnderConstructionNote(QWidget *view, const QString &sectionName)
{
    auto *layout = qobject_cast<QVBoxLayout *>(view->layout());
    if (!layout) {
        layout = new QVBoxLayout(view);
        layout->setContentsMargins(24, 24, 24, 24);
    }
    // Stretches of 2 above and 3 below split the free height in that ratio, so the icon and note
    // sit a little above the middle.
    layout->addStretch(2);
    auto *icon = new QLabel(view);
    icon->setObjectName(QStringLiteral("underConstructionIcon"));
    const QImage logo = jr::imageNamed(QStringLiteral("aboutus_logo1"));
    icon->setPixmap(QPixmap::fromImage(logo));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(16);
    // The section name fills %1 in the fixed note text, which wraps when the screen is narrow.
    auto *note = new QLabel(QString::fromUtf8("「%1」栏目正在建设中\n敬请期待").arg(sectionName), view);
    note->setObjectName(QStringLiteral("underConstructionNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    QFont f = note->font();
    f.setPixelSize(16);
    note->setFont(f);
    note->setStyleSheet(QStringLiteral("color: #7a8699; background: transparent;"));
    layout->addWidget(note);
    layout->addStretch(3);
    return note;
}
