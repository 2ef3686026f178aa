// UsersManagement.asmx: the store, the city list, the version check, feedback and switches.
#include "server/HandlerSupport.h"

#include <QVersionNumber>

#include <mutex>

namespace jr::server {

namespace {

// Guards g_versionNumber and g_versionIsUpdate together: setLatestVersion writes them as a pair
// and latestVersion reads them as a pair, so a reader never gets a number from one update with the
// flag from another.
std::mutex g_versionMutex;
// What the version check announces until setLatestVersion replaces it. An empty number passed
// there keeps the current one.
QString g_versionNumber = QStringLiteral("1.0.0");
// Holds exactly "True" or "False", because setLatestVersion turns any value other than "True" into
// "False".
QString g_versionIsUpdate = QStringLiteral("False");

// Names flagged IsHot in the city list. They are matched byte for byte against the UTF-8 names in
// kCityGroups, so a hot city must be spelled the same in both tables.
const char *const kHotCities[] = {"北京", "上海", "广州", "深圳", "杭州", "南京", "成都", "武汉"};
// Each group has four slots. A nullptr ends the group early, so any slot after the last name must
// stay nullptr.
const struct { const char *initial; const char *cities[4]; } kCityGroups[] = {
    {"A", {"安庆", "鞍山", nullptr, nullptr}},   {"B", {"北京", "保定", "包头", nullptr}},
    {"C", {"成都", "重庆", "长沙", "长春"}},      {"D", {"大连", "东莞", nullptr, nullptr}},
    {"F", {"福州", "佛山", nullptr, nullptr}},   {"G", {"广州", "贵阳", nullptr, nullptr}},
    {"H", {"杭州", "合肥", "哈尔滨", nullptr}},  {"J", {"济南", "嘉兴", nullptr, nullptr}},
    {"K", {"昆明", nullptr, nullptr, nullptr}},  {"L", {"兰州", "洛阳", nullptr, nullptr}},
    {"N", {"南京", "宁波", "南昌", nullptr}},    {"Q", {"青岛", "泉州", nullptr, nullptr}},
    {"S", {"上海", "深圳", "苏州", "沈阳"}},      {"T", {"天津", "太原", nullptr, nullptr}},
    {"W", {"武汉", "无锡", nullptr, nullptr}},   {"X", {"西安", "厦门", nullptr, nullptr}},
    {"Y", {"烟台", nullptr, nullptr, nullptr}},  {"Z", {"郑州", "珠海", nullptr, nullptr}},
};

// Fixed switch replies that read no parameter and touch no table.
QJsonObject isHideStudy(Context &) { return reply::okRecord(QJsonObject{{"IsHide", "0"}}); }
QJsonObject isDownLoad(Context &) { return reply::okRecord(QJsonObject{{"IsDownLoad", "1"}}); }
// Nothing is sold through the stand-in.
QJsonObject isBuy(Context &) { return reply::okRecord(QJsonObject{{"IsBuy", "0"}}); }

// CityId values come from a counter that runs across the groups in table order. They start at 1
// and shift whenever a city is added or moved. For example, 安庆 gets 1, 鞍山 gets 2, and 北京, the
// first B city, gets 3.
QJsonObject cityList(Context &)
{
    QJsonArray items;
    int id = 1;
    for (const auto &group : kCityGroups) {
        for (const char *city : group.cities) {
            // The first nullptr ends this group, and the slots after it are not read.
            if (!city)
                break;
            bool hot = false;
            // Scans all eight hot names. Once one matches, hot stays true.
            for (const char *h : kHotCities)
                hot = hot || qstrcmp(h, city) == 0;
            items.append(QJsonObject{{"CityId", num(id++)}, {"CityName", QString::fromUtf8(city)},
                                     {"Initial", QString::fromLatin1(group.initial)}, {"IsHot", hot ? "1" : "0"}});
        }
    }
    return reply::ok(items);
}

QJsonObject waresCategoryList(Context &)
{
    return reply::ok(QJsonArray{QJsonObject{{"CategoryId", "1"}, {"CategoryName", msg("面授课程")}},
                                QJsonObject{{"CategoryId", "2"}, {"CategoryName", msg("网络课程")}},
                                QJsonObject{{"CategoryId", "3"}, {"CategoryName", msg("图书资料")}}});
}

QJsonObject productType(Context &)
{
    return reply::ok(QJsonArray{QJsonObject{{"TypeId", "1"}, {"TypeName", msg("课程")}},
                                QJsonObject{{"TypeId", "2"}, {"TypeName", msg("图书")}}});
}

// Shared column list. productRecord reads these columns by position 0 to 9, so the two must change
// together. The trailing space lets callers append a WHERE clause directly.
const char *const kProductSelect =
    "SELECT id, category_id, type_id, city_id, name, price, old_price, description, hot, created FROM store_products ";

// The Image URL is built from the product id alone, under /images/product/. PublishDate keeps the
// first ten characters of the created column.
QJsonObject productRecord(const Stmt &q, const QString &baseUrl)
{
    return QJsonObject{{"ProductId", num(q.integer(0))},
                       {"CategoryId", num(q.integer(1))},
                       {"TypeId", num(q.integer(2))},
                       {"CityId", num(q.integer(3))},
                       {"ProductName", encoded(q.text(4))},
                       {"Price", q.text(5)},
                       {"OldPrice", q.text(6)},
                       {"Description", encoded(q.text(7))},
                       {"IsHot", q.integer(8) ? "1" : "0"},
                       {"PublishDate", q.text(9).left(10)},
                       {"Image", QStringLiteral("%1/images/product/%2.png").arg(baseUrl).arg(q.integer(0))}};
}

// Unpaged: every product with hot = 1, in id order.
QJsonObject hotProducts(Context &c)
{
    const std::string sql = std::string(kProductSelect) + "WHERE hot = 1 ORDER BY id";
    Stmt q(c.db.handle(), sql.c_str());
    QJsonArray items;
    while (q.step())
        items.append(productRecord(q, c.baseUrl));
    return reply::ok(items);
}

QJsonObject productsList(Context &c)
{
    // Page size and offset come from pageOf, which also decides what a missing or odd page
    // parameter means.
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    // "" or "0" leaves a filter out.
    const qint64 category = c.params.integer(QStringLiteral("categoryId")), type = c.params.integer(QStringLiteral("typeId")),
                 city = c.params.integer(QStringLiteral("CityId"));
    // Each filter is bound twice, and "? = 0" switches it off when its parameter is 0. Products
    // with city_id 0 match every city filter. For example, CityId=5 returns rows with city_id 5 or
    // 0.
    const char *where = " WHERE (? = 0 OR category_id = ?) AND (? = 0 OR type_id = ?) AND (? = 0 OR city_id = ? OR city_id = 0)";
    // The count uses the same WHERE clause and filter values but no LIMIT, so the total covers all
    // matches, not just this page.
    Stmt count(c.db.handle(), (std::string("SELECT COUNT(*) FROM store_products") + where).c_str());
    count.bindAll({category, category, type, type, city, city});
    count.step();
    Stmt q(c.db.handle(), (std::string(kProductSelect) + where + " ORDER BY id LIMIT ? OFFSET ?").c_str());
    // The six filter values are followed by LIMIT and then OFFSET.
    q.bindAll({category, category, type, type, city, city, page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(productRecord(q, c.baseUrl));
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), nowStamp());
}

QJsonObject productInfo(Context &c)
{
    Stmt q(c.db.handle(), (std::string(kProductSelect) + "WHERE id = ?").c_str());
    // -1 is the fallback given to integer(), and it is bound as the id like any other value.
    q.bind(1, c.params.integer(QStringLiteral("productId"), -1));
    if (!q.step())
        return reply::fail(msg("商品不存在"));
    QJsonObject record = productRecord(q, c.baseUrl);
    // The detail always reports the product as not bought, matching the IsBuy switch.
    record.insert(QStringLiteral("IsBuy"), "0");
    // The description (column 7) is placed into the HTML template where "%1" stands, and the whole
    // text is then encoded.
    record.insert(QStringLiteral("Content"), encoded(msg("<p>%1</p><p>课程包含教材精讲、习题训练和考前冲刺三个阶段。</p>")
                                                         .replace(QStringLiteral("%1"), q.text(7))));
    return reply::okRecord(record);
}

QJsonObject productComments(Context &c)
{
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    // An empty type turns the type filter off through the "? = ''" test. That is why type is bound
    // twice, in both the count and the page query.
    const QString product = c.params.value(QStringLiteral("productId")).trimmed();
    const QString type = c.params.value(QStringLiteral("type")).trimmed();
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM product_comments WHERE product_id = ? AND (? = '' OR type = ?)");
    count.bindAll({product, type, type});
    count.step();
    Stmt q(c.db.handle(),
           "SELECT id, content, created, username, user_id FROM product_comments WHERE product_id = ? "
           "AND (? = '' OR type = ?) ORDER BY created DESC, id DESC LIMIT ? OFFSET ?");
    q.bindAll({product, type, type, page.size, page.offset()});
    QJsonArray items;
    while (q.step()) {
        // A NULL user_id becomes an invalid QVariant, and commenterPicture gets it together with
        // the stored name.
        const QVariant userId = q.isNull(4) ? QVariant() : QVariant(q.integer(4));
        items.append(QJsonObject{{"RemarkId", num(q.integer(0))},
                                 {"Remark", encoded(q.text(1))},
                                 {"CreateDate", q.text(2)},
                                 {"UserName", encoded(q.text(3))},
                                 {"HeadImg", commenterPicture(c.db, userId, q.text(3), c.baseUrl)}});
    }
    // Rows run newest first, and equal timestamps are ordered by the higher id first.
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), nowStamp());
}

QJsonObject commentHandIn(Context &c)
{
    UserRow u;
    // The comment is stored under this user's id and display name, never under a name sent by the
    // client.
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return reply::fail(msg("请先登录"));
    const QString product = c.params.value(QStringLiteral("productId")).trimmed();
    Stmt exists(c.db.handle(), "SELECT 1 FROM store_products WHERE id = ?");
    // Existence is checked on the number that productId parses to, while the insert below stores
    // the trimmed text as sent.
    exists.bind(1, product.toLongLong());
    if (!exists.step())
        return reply::fail(msg("商品不存在"));
    // content arrives base64-encoded. Text that cleanComment reduces to nothing is refused before
    // the length check runs.
    const QString text = cleanComment(c.params.base64(QStringLiteral("content")));
    if (text.isEmpty())
        return reply::fail(msg("评论内容不能为空"));
    if (commentTooLong(text))
        return reply::fail(commentTooLongMessage());
    Stmt ins(c.db.handle(),
             "INSERT INTO product_comments (product_id, type, user_id, username, content, created) VALUES (?,?,?,?,?,?)");
    // type is stored trimmed and as sent, with no check against known types.
    ins.bindAll({product, c.params.value(QStringLiteral("type")).trimmed(), u.id, displayName(u), text, nowStamp()});
    ins.exec();
    return reply::ok(QJsonArray(), msg("评论成功"));
}

QJsonObject existsNewVersion(Context &c)
{
    // Taken in one locked read, so the number and the update flag belong to the same
    // setLatestVersion call.
    const auto [latest, isUpdate] = latestVersion();
    const QVersionNumber mine = QVersionNumber::fromString(c.params.value(QStringLiteral("versionNum")).trimmed());
    const QVersionNumber newest = QVersionNumber::fromString(latest);
    // An empty or unparsable versionNum gives a null QVersionNumber, and such a caller always gets
    // the announcement. Otherwise only a strictly newer version is announced. For example, with
    // latest 1.0.0, a client on 1.0.0 compares equal and is told it is current, while 0.9 gets the
    // record.
    if (!mine.isNull() && QVersionNumber::compare(newest, mine) <= 0)
        return reply::fail(msg("当前已是最新版本"));
    return reply::okRecord(QJsonObject{
        {"VersionId", QString::number(qHash(latest) % 100000)},
        {"VersionNum", latest},
        {"ClientType", "desktop"},
        {"IsUpdate", isUpdate},
        {"LoadUrl", QStringLiteral("%1/download/jrapp-%2").arg(c.baseUrl, latest)},
        {"Description", encoded(msg("1. 新增错题本练习@2. 优化视频播放体验@3. 修复已知问题"))},
    }, msg("检测到新版本"));
}

QJsonObject insertSuggest(Context &c)
{
    // Kept as typed; only a text of nothing but blanks is refused.
    const QString content = c.params.base64(QStringLiteral("suggestContent"));
    // The 1000 limit counts UTF-16 units of the untrimmed text, so leading and trailing blanks
    // count toward it.
    if (content.trimmed().isEmpty())
        return reply::fail(msg("反馈内容不能为空"));
    if (content.size() > 1000)
        return reply::fail(msg("反馈内容不能超过1000字"));
    // The contact is decoded by base64TripleDes and trimmed before its 100-unit limit is checked.
    const QString contact = c.params.base64TripleDes(QStringLiteral("linkMethod")).trimmed();
    if (contact.size() > 100)
        return reply::fail(msg("联系方式过长"));
    Stmt ins(c.db.handle(),
             "INSERT INTO suggestions (user_id, link_type, link_method, content, created) VALUES (?,?,?,?,?)");
    // userId and linkType are stored trimmed and as sent. The user is not looked up, so feedback
    // is accepted without a known account.
    ins.bindAll({c.params.value(QStringLiteral("userId")).trimmed(), c.params.value(QStringLiteral("linkType")).trimmed(),
                 contact, content, nowStamp()});
    ins.exec();
    return reply::ok(QJsonArray(), msg("感谢您的反馈"));
}

} // namespace

// An empty number leaves the announced number unchanged, but the update flag is rewritten on every
// call.
void setLatestVersion(const QString &number, const QString &isUpdate)
{
    std::lock_guard lock(g_versionMutex);
    if (!number.isEmpty())
        g_versionNumber = number;
    g_versionIsUpdate = isUpdate == QLatin1String("True") ? QStringLiteral("True") : QStringLiteral("False");
}

// Returns copies of both values taken under the same lock.
QPair<QString, QString> latestVersion()
{
    std::lock_guard lock(g_versionMutex);
    return {g_versionNumber, g_versionIsUpdate};
}

// Every method in this file is registered under kUsers. The name string must match exactly what
// the client calls.
void registerStoreHandlers(Registry &r)
{
    r.add(kUsers, QStringLiteral("IsHideStudy"), isHideStudy);
    r.add(kUsers, QStringLiteral("IsDownLoad"), isDownLoad);
    r.add(kUsers, QStringLiteral("IsBuy"), isBuy);
    r.add(kUsers, QStringLiteral("GetCityList"), cityList);
    r.add(kUsers, QStringLiteral("GetWaresCategoryList"), waresCategoryList);
    r.add(kUsers, QStringLiteral("GetProductType"), productType);
    r.add(kUsers, QStringLiteral("GetHotProductsList"), hotProducts);
    r.add(kUsers, QStringLiteral("GetProductsList"), productsList);
    r.add(kUsers, QStringLiteral("GetProductInfo"), productInfo);
    r.add(kUsers, QStringLiteral("GetProductCommentList"), productComments);
    r.add(kUsers, QStringLiteral("CommentHandIn"), commentHandIn);
    r.add(kUsers, QStringLiteral("ExistsNewVersion"), existsNewVersion);
    r.add(kUsers, QStringLiteral("InsertSuggest"), insertSuggest);
}

} // namespace jr::server
