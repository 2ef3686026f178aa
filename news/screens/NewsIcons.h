#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The small pictures of the news screens. An image of the app's resources with
// that name wins; the ones the resources lack are drawn here, crisp at any scale.
namespace jr::news {

// name: "pingluncount_a", "write_a", "return", "评论_a", "分享@2x_a", "Font@2x_a",
// "A-", "A-ina", "A+", "A+ina", "comment_no_a", "comment_no_ina", "comment_ok_a",
// "comment_ok_ina". size in points.
QPixmap newsPixmap(const QString &name, const QSize &size);
// Normal and highlighted (pressed) looks in one icon.
QIcon newsIcon(const QString &normal, const QString &highlighted, const QSize &size);

} // namespace jr::news
