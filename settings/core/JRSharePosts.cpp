/*
 * Builds jr::SharePost values for each kind of share. Every builder goes through make, which sets
 * fixed empty default texts and the media type, and falls back to the app icon's PNG bytes when no
 * image address is given.
 */
#include "settings/core/JRSharePosts.h"

#include "news/core/ConsultingItem.h"
#include "news/core/NewsText.h"

#include <QFile>

namespace JRSharePosts {

QByteArray appIcon()
{
    // The plain icon is tried before the @2x one; if neither resource opens, the post carries no
    // picture bytes.
    for (const char *name : {":/images/Icon.png", ":/images/Icon@2x.png"}) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return QByteArray();
}

jr::SharePost make(const QString &title, const QString &text, const QString &url, const QString &imageUrl)
{
    jr::SharePost post;
    post.title = title;
    post.text = text;
    post.url = url;
    post.defaultText = QStringLiteral("");
    post.description = QStringLiteral("");
    post.mediaType = 2;
    // An empty address becomes a null one, and only a null address loads the icon.
    post.imageUrl = imageUrl.isEmpty() ? QString() : imageUrl;
    if (post.imageUrl.isNull())
        post.imagePng = appIcon();
    return post;
}

jr::SharePost forArticle(const ConsultingItem *item)
{
    if (!item)
        return forNothing();
    jr::SharePost post = make(jr::news::decodeServerText(item->Title()), jr::news::decodeServerText(item->Description()),
                              item->shareLink(), QString());
    // A present address, even an empty one, is handed over as it is.
    const QString image = item->Image();
    if (!image.isNull()) {
        post.imageUrl = image;
        post.imagePng.clear();
    }
    return post;
}

jr::SharePost forOpenClass(const QString &description, const QString &shareLink)
{
    return make(description, QString::fromUtf8("Lumidor-公开课"), shareLink, QString());
}

jr::SharePost forText(const QString &text, const QString &homePage)
{
    jr::SharePost post = make(QString::fromUtf8("分享测试"), text, homePage, QString());
    // make loaded the icon; clearing it leaves the post with neither an address nor a picture.
    post.imagePng.clear();
    return post;
}

jr::SharePost forNothing()
{
    return make(QString(), QString(), QString(), QString());
}

} // namespace JRSharePosts
