// NewsAndInfosManagement.asmx: articles, their comments and the open classes.
#include "server/HandlerSupport.h"

namespace jr::server {

namespace {

// Column positions are fixed because articleRecord reads by index: 9 is the content and 10 the
// count of the article's comments. The trailing space lets a WHERE clause follow.
const char *const kArticleSelect =
    "SELECT a.id, a.title, a.pubdate, a.image, a.hotimage, a.pdfurl, a.hits, a.description, a.sharecontent, "
    "a.content, (SELECT COUNT(*) FROM article_comments c WHERE c.info_id = a.id) FROM articles a ";

// Titles, texts and image addresses go through encoded(), and numbers go out as strings. An image
// path becomes absolute only when it is not empty. The content goes into the record only with
// withContent, which only articleReply sets.
QJsonObject articleRecord(const Stmt &q, const QString &baseUrl, bool withContent)
{
    const QString id = QString::number(q.integer(0));
    QJsonObject o{
        {"InfoId", id},
        {"Title", encoded(q.text(1))},
        {"PubDate", q.text(2)},
        {"Image", encoded(absolute(baseUrl, q.text(3)))},
        {"HotImage", encoded(absolute(baseUrl, q.text(4)))},
        {"PdfUrl", q.text(5)},
        {"Hits", QString::number(q.integer(6))},
        {"Description", encoded(q.text(7))},
        {"ShareContent", encoded(q.text(8))},
        {"RemarkCount", QString::number(q.integer(10))},
        {"ShareLink", QStringLiteral("%1/share/news/%2").arg(baseUrl, id)},
    };
    if (withContent)
        o.insert(QStringLiteral("Content"), encoded(q.text(9)));
    return o;
}

QJsonObject focusList(Context &c)
{
    // ShowCount defaults to 4, a zero or negative count also becomes 4, and any count is capped at
    // 20, so 50 asks for 20 rows.
    int count = int(c.params.integer(QStringLiteral("ShowCount"), 4));
    if (count <= 0)
        count = 4;
    count = qMin(count, 20);
    const std::string sql = std::string(kArticleSelect) + "WHERE a.focus = 1 ORDER BY a.pubdate DESC, a.id DESC LIMIT ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bind(1, count);
    QJsonArray items;
    while (q.step())
        items.append(articleRecord(q, c.baseUrl, false));
    // This list is not paged. The total is the row count, and the page size is that count but at
    // least 1, so an empty list still reports a page size of 1. The stamp is the current time.
    return reply::paged(items, items.size(), qMax(1, int(items.size())), QStringLiteral("time"), nowStamp());
}

QJsonObject infoList(Context &c)
{
    const Page page = pageOf(c.params, QStringLiteral("pageIndex"), QStringLiteral("pageSize"));
    const QString stamp = listStamp(c.params, QStringLiteral("time"));
    // The count and the page filter on the same stamp, which goes back to the client, so the total
    // matches the rows its pages can reach. Ordering by id after pubdate keeps articles of the
    // same date in a fixed order from page to page.
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM articles WHERE pubdate <= ?");
    count.bind(1, stamp);
    count.step();
    const std::string sql = std::string(kArticleSelect)
        + "WHERE a.pubdate <= ? ORDER BY a.pubdate DESC, a.id DESC LIMIT ? OFFSET ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bindAll({stamp, page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(articleRecord(q, c.baseUrl, false));
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), stamp);
}

// The id must parse as a whole number. use() gets the statement positioned on the found row and
// runs only while that statement lives, so it must copy what it needs. Returns false without
// calling use() when the id does not parse or no article has it.
bool findArticle(Context &c, const QString &idText, const std::function<void(const Stmt &)> &use)
{
    bool ok = false;
    const qint64 id = idText.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    const std::string sql = std::string(kArticleSelect) + "WHERE a.id = ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bind(1, id);
    if (!q.step())
        return false;
    use(q);
    return true;
}

// The id is parsed without a check. Callers count before they read the article, so the Hits in
// their reply includes this visit.
void countHit(Context &c, const QString &idText)
{
    Stmt up(c.db.handle(), "UPDATE articles SET hits = hits + 1 WHERE id = ?");
    up.bind(1, idText.trimmed().toLongLong());
    up.exec();
}

QJsonObject articleReply(Context &c, const QString &idText)
{
    QJsonObject record;
    if (!findArticle(c, idText, [&](const Stmt &q) { record = articleRecord(q, c.baseUrl, true); }))
        return reply::fail(msg("资讯不存在"));
    return reply::okRecord(record);
}

QJsonObject getInfo(Context &c)
{
    const QString id = c.params.value(QStringLiteral("InfoId"));
    // A hit is counted only when hitNum is exactly "1".
    if (c.params.value(QStringLiteral("hitNum")) == QLatin1String("1"))
        countHit(c, id);
    return articleReply(c, id);
}

QJsonObject getPushInfo(Context &c)
{
    // Gives the same single-article reply, keyed by relationId, and never counts a hit.
    return articleReply(c, c.params.value(QStringLiteral("relationId")));
}

QJsonObject updateInfoClick(Context &c)
{
    const QString id = c.params.value(QStringLiteral("infoId"));
    // Counts the hit even when the article is then not found. The reply carries only the id and
    // the new hit count.
    countHit(c, id);
    QJsonObject record;
    if (!findArticle(c, id, [&](const Stmt &q) {
            record = QJsonObject{{"InfoId", QString::number(q.integer(0))}, {"Hits", QString::number(q.integer(6))}};
        }))
        return reply::fail(msg("资讯不存在"));
    return reply::okRecord(record);
}

QJsonObject commentList(Context &c)
{
    const Page page = pageOf(c.params, QStringLiteral("pageIndex"), QStringLiteral("pageSize"));
    const QString stamp = listStamp(c.params, QStringLiteral("time"));
    // A missing InfoId becomes -1. As in infoList, comments written after the list's stamp are
    // left out of both the count and the page.
    const qint64 info = c.params.integer(QStringLiteral("InfoId"), -1);
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM article_comments WHERE info_id = ? AND created <= ?");
    count.bindAll({info, stamp});
    count.step();
    Stmt q(c.db.handle(),
           "SELECT id, content, created, username, user_id FROM article_comments WHERE info_id = ? AND created <= ? "
           "ORDER BY created DESC, id DESC LIMIT ? OFFSET ?");
    q.bindAll({info, stamp, page.size, page.offset()});
    QJsonArray items;
    while (q.step()) {
        // A NULL user_id becomes an invalid QVariant, so commenterPicture gives the generated
        // picture for that name.
        const QVariant userId = q.isNull(4) ? QVariant() : QVariant(q.integer(4));
        items.append(QJsonObject{{"RemarkId", QString::number(q.integer(0))},
                                 {"Remark", encoded(q.text(1))},
                                 {"CreateDate", q.text(2)},
                                 {"UserName", encoded(q.text(3))},
                                 {"HeadImg", commenterPicture(c.db, userId, q.text(3), c.baseUrl)}});
    }
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), stamp);
}

QJsonObject subInfoComment(Context &c)
{
    UserRow u;
    // The checks run in this order: a known user, an existing article, then content that is not
    // empty and within kMaxCommentChars. A comment is stored only after passing all of them.
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return reply::fail(msg("请先登录"));
    const QString info = c.params.value(QStringLiteral("infoId"));
    if (!findArticle(c, info, [](const Stmt &) {}))
        return reply::fail(msg("资讯不存在"));
    const QString text = cleanComment(c.params.base64(QStringLiteral("content")));
    if (text.isEmpty())
        return reply::fail(msg("评论内容不能为空"));
    if (commentTooLong(text))
        return reply::fail(commentTooLongMessage());
    Stmt ins(c.db.handle(),
             "INSERT INTO article_comments (info_id, user_id, username, content, created) VALUES (?,?,?,?,?)");
    // The writer's display name is stored with the comment as it is at this moment. The article id
    // is parsed the same way findArticle parsed it.
    ins.bindAll({info.trimmed().toLongLong(), u.id, displayName(u), text, nowStamp()});
    ins.exec();
    return reply::ok(QJsonArray(), msg("评论成功"));
}

QJsonObject categoryList(Context &c)
{
    // Subjects come in id order, and the reply is not paged.
    Stmt q(c.db.handle(), "SELECT id, name FROM subjects ORDER BY id");
    QJsonArray items;
    while (q.step())
        items.append(QJsonObject{{"SubjectId", QString::number(q.integer(0))}, {"SubjectName", encoded(q.text(1))}});
    return reply::ok(items);
}


QJsonObject publicCourseList(Context &c)
{
    // This list reads its page from "page" and its stamp from "Time", while its reply uses the key
    // "time".
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    const QString stamp = listStamp(c.params, QStringLiteral("Time"));
    // A missing subjectId becomes -1.
    const qint64 subject = c.params.integer(QStringLiteral("subjectId"), -1);
    // Classes published after the list's stamp wait for the next first page, so pages stay stable.
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM open_classes WHERE subject_id = ? AND publish_date <= ?");
    count.bindAll({subject, stamp});
    count.step();
    const std::string sql = std::string(kOpenClassSelect)
        + "WHERE subject_id = ? AND publish_date <= ? ORDER BY publish_date DESC, id LIMIT ? OFFSET ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bindAll({subject, stamp, page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(openClassRecord(q, c.baseUrl));
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), stamp);
}

QJsonObject publicCoursePlay(Context &c)
{
    // A missing courseId becomes -1.
    const qint64 id = c.params.integer(QStringLiteral("courseId"), -1);
    if (c.params.value(QStringLiteral("hitNum")) == QLatin1String("1")) {
        // The reply does not report the count: it need not wait for the disk.
        UnsyncedWrites unsynced(c.db);
        Stmt up(c.db.handle(), "UPDATE open_classes SET hits = hits + 1 WHERE id = ?");
        up.bind(1, id);
        up.exec();
    }
    const std::string sql = std::string(kOpenClassSelect) + "WHERE id = ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bind(1, id);
    if (!q.step())
        return reply::fail(msg("课程不存在"));
    // Column indices follow kOpenClassSelect: 2 name, 3 description, 4 content, 7 is_free, 8
    // video_id. The video address is built from the base address and the video id.
    const QString courseId = QString::number(q.integer(0));
    return reply::okRecord(QJsonObject{
        {"CourseId", courseId},
        {"CourseName", encoded(q.text(2))},
        {"Description", encoded(q.text(3))},
        {"Content", encoded(q.text(4))},
        {"CCUserId", encoded(QStringLiteral("9A3C60E7F2D45B18"))},
        {"CCVideoId", encoded(q.text(8))},
        {"CCVideoUrl", encoded(QStringLiteral("%1/video/%2.mp4").arg(c.baseUrl, q.text(8)))},
        {"ShareContent", q.text(2)},
        {"ShareLink", QStringLiteral("%1/share/class/%2").arg(c.baseUrl, courseId)},
        {"IsFree", q.text(7)},
    });
}

} // namespace

// Reads q by the column positions of kOpenClassSelect. Content and video id are left out of the
// list record, and the picture address is built from the class id.
QJsonObject openClassRecord(const Stmt &q, const QString &baseUrl)
{
    return QJsonObject{
        {"CourseId", QString::number(q.integer(0))},
        {"SubjectId", QString::number(q.integer(1))},
        {"Image", classImageUrl(baseUrl, q.integer(0))},
        {"CourseName", encoded(q.text(2))},
        {"Description", encoded(q.text(3))},
        {"PublishDate", q.text(5)},
        {"Hours", q.text(6)},
        {"IsFree", q.text(7)},
        {"Hits", QString::number(q.integer(9))},
    };
}

// Binds each of the ten method names under kNews to its handler.
void registerNewsHandlers(Registry &r)
{
    r.add(kNews, QStringLiteral("GetInfoListAboutFocus"), focusList);
    r.add(kNews, QStringLiteral("GetInfomationList"), infoList);
    r.add(kNews, QStringLiteral("GetInfo"), getInfo);
    r.add(kNews, QStringLiteral("GetPushInfo"), getPushInfo);
    r.add(kNews, QStringLiteral("UpdateInfoClick"), updateInfoClick);
    r.add(kNews, QStringLiteral("GetInfoCommentList"), commentList);
    r.add(kNews, QStringLiteral("SubInfoComment"), subInfoComment);
    r.add(kNews, QStringLiteral("GetPublicCategoryList"), categoryList);
    r.add(kNews, QStringLiteral("GetPublicCourseList"), publicCourseList);
    r.add(kNews, QStringLiteral("PublicCoursePlay"), publicCoursePlay);
}

} // namespace jr::server
