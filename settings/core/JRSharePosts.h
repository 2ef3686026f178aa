#pragma once

#include "platform/core/SocialShare.h"

class ConsultingItem;

// The posts the app shares: an article, an open class, or nothing in particular.
namespace JRSharePosts {

// Title and text decoded, the link as stored, the article's picture when it has an address.
jr::SharePost forArticle(const ConsultingItem *item);
// Its description as title, "Lumidor-公开课" as text, its link; the app's icon.
jr::SharePost forOpenClass(const QString &description, const QString &shareLink);
// The sharing test: the text with the fixed title "分享测试" and the maker's home
// page as link, no picture.
jr::SharePost forText(const QString &text, const QString &homePage);
// Any other item: empty texts and the app's icon.
jr::SharePost forNothing();
// A post from plain values (an empty imageUrl: the app's icon).
jr::SharePost make(const QString &title, const QString &text, const QString &url, const QString &imageUrl);
// The app's icon picture (PNG bytes).
QByteArray appIcon();

} // namespace JRSharePosts
