#include "video/screens/PlayerChrome.h"

#include "video/screens/VideoIcons.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace jr::video {

QWidget *makePlayerBar(QWidget *parent, const QString &objectName, int alpha)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(objectName);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#%1 { background: rgba(0,0,0,%2); }").arg(objectName).arg(alpha));
    return bar;
}

QPushButton *makePlayerBackButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("  返回"), parent);
    b->setFlat(true);
    b->setIcon(videoPixmap(QStringLiteral("back_a"), QSize(12, 20)));
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; text-align: left; }"));
    b->setAccessibleName(QStringLiteral("返回"));
    b->setToolTip(QStringLiteral("返回"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QSlider *makePlayerSlider(QWidget *parent, Qt::Orientation orientation, const QString &name, const QString &tip)
{
    auto *s = new QSlider(orientation, parent);
    s->setFocusPolicy(Qt::NoFocus);
    s->setAccessibleName(name);
    s->setToolTip(tip);
    s->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: #5a5a5a; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: white; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 12px; margin: -5px 0; border-radius: 6px; }"
        "QSlider::groove:vertical { width: 4px; background: #5a5a5a; border-radius: 2px; }"
        "QSlider::add-page:vertical { background: white; border-radius: 2px; }"
        "QSlider::handle:vertical { background: white; height: 12px; margin: 0 -5px; border-radius: 6px; }"));
    return s;
}

QLabel *makeElapsedLabel(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("00:00:00"), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: #2b4b72; background: transparent; font-size: 12px;"));
    l->setAccessibleName(QStringLiteral("已播放时间"));
    return l;
}

QLabel *makeTotalLabel(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #9f9f9f; background: transparent; font-size: 12px;"));
    l->setAccessibleName(QStringLiteral("总时长"));
    return l;
}

} // namespace jr::video
