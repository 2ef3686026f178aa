/*
 * JRPaperCategory holds one product's paged paper list, and JRPaperProduct is the process-wide
 * store of products and their error-question categories. Server replies fill memory,
 * writeCatalogue archives the products to a per-user file, and categoryListData reads that file
 * back only when offline. Epoch counters and paging tickets make replies that arrive after clear
 * or a newer request report ignored() instead of changing state. Offline, a product's rows are
 * narrowed to papers that have cached topics.
 */
#include "exam/core/JRPaperProduct.h"

#include "exam/core/JRExamUser.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRQuestionArchive.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/KeyedArchiver.h"
#include "ui/core/JRFileManage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace jr::exam;

namespace {

// Lets every caller pass an empty completion.
void finish(const Completion &done, const Result &r)
{
    if (done)
        done(r);
}

// Checked on each call, so the same accessors can switch between memory and file as the network
// comes and goes.
bool online() { return JRReachabilityManger::sharedInstance()->hasNetWork(); }

// Papers asked for per page.
const QString kPageSize = QStringLiteral("10");

} // namespace

// ---- JRPaperCategory ------------------------------------------------------

JRPaperCategoryPtr JRPaperCategory::initWithDict(const QJsonObject &d)
{
    auto c = std::make_shared<JRPaperCategory>();
    // Only present keys are copied; absent ones keep their defaults.
    if (d.contains(QStringLiteral("ProductId")))
        c->ProductId = textOf(d.value(QStringLiteral("ProductId")));
    if (d.contains(QStringLiteral("ProductName")))
        c->ProductName = textOf(d.value(QStringLiteral("ProductName")));
    if (d.contains(QStringLiteral("ProductType")))
        c->ProductType = textOf(d.value(QStringLiteral("ProductType")));
    return c;
}

// Counts and rows come from element 0 of the reply's data only. Negative counts are clamped:
// InfoCount -1 becomes 0. Empty data leaves the counts unchanged and adds no rows.
QList<PaperItemPtr> JRPaperCategory::analysisDataFromArray(const QJsonArray &data)
{
    QList<PaperItemPtr> out;
    if (data.isEmpty())
        return out;
    const QJsonObject first = data.first().toObject();
    InfoCount = quint32(qMax<qint64>(0, int64Of(first.value(QStringLiteral("InfoCount")))));
    PageCount = quint32(qMax<qint64>(0, int64Of(first.value(QStringLiteral("PageCount")))));
    for (const QJsonValue &e : first.value(QStringLiteral("InfoList")).toArray()) {
        if (e.isObject())
            out.append(PaperItem::initWithDict(e.toObject()));
    }
    return out;
}

void JRPaperCategory::requestPage(const QString &userId, bool firstPage, Completion completeBlock)
{
    // Page 1 supersedes any page still on its way: its reply would mix two lists.
    const quint32 page = firstPage ? 1 : currentPage;
    // The ticket identifies this request, so a reply to an older one can be recognized later.
    const jr::ListPaging::Ticket ticket = m_paging.ask(page);
    // Held until the answer: offline, every read of the list makes new objects.
    std::shared_ptr<JRPaperCategory> self = shared_from_this();
    // Later pages send the stored stamp; page 1 sends an empty one.
    AFWebServiceClient::sharedClient()->getPaperListWithUserId(
        userId, QString::number(page), kPageSize, firstPage ? QStringLiteral("") : time, ProductId, ProductType,
        [self, ticket, page, firstPage, completeBlock](const jr::WebServiceResult &result) {
            // A superseded reply reports ignored() and changes nothing.
            if (!self->m_paging.isCurrent(ticket)) {
                finish(completeBlock, ignored());
                return;
            }
            auto fail = failureOf(result);
            // The outcome is reported to m_paging before either return below, success or failure.
            self->m_paging.landed(ticket, !fail);
            // A failed read is no answer: the papers shown and the paging stay.
            if (fail) {
                finish(completeBlock, *fail);
                return;
            }
            // A successful page 1 replaces the list and the stamp instead of adding to them.
            if (firstPage) {
                self->dataList.clear();
                self->time = QStringLiteral("");
            }
            // The next page follows the one that landed: page 1 leaves currentPage at 2.
            self->currentPage = page + 1;
            const QJsonValue stamp = result.reply().value(QStringLiteral("Time"));
            // A reply without a string Time keeps the stamp, which is empty after page 1.
            if (stamp.isString())
                self->time = stamp.toString();
            // Page 1 asked with no stamp is stamped with the server's time now: the runs'
            // times are judged on its clock.
            if (firstPage && stamp.isString())
                JRExaminationCacheTool::heardServerTime(stamp.toString());
            // Appended, so each later page extends the list.
            self->dataList.append(self->analysisDataFromArray(result.reply().data()));
            finish(completeBlock, {});
        });
}

void JRPaperCategory::refreshCourseBoxListByUserId(const QString &userId, Completion completeBlock)
{
    requestPage(userId, true, std::move(completeBlock));
}

void JRPaperCategory::infiniteScrollingCourseBoxListByUserId(const QString &userId, Completion completeBlock)
{
    // Only applies when both counts are known, that is non-zero. For example PageCount 3 and
    // currentPage 4 gives kNoMoreDataText without a request.
    if (PageCount != 0 && InfoCount != 0 && currentPage > PageCount) {
        finish(completeBlock, failure(kNoMoreDataText));
        return;
    }
    // A page still on its way makes this scroll report ignored() rather than send a second
    // request.
    if (m_paging.isAwaiting()) {
        finish(completeBlock, ignored());
        return;
    }
    requestPage(userId, false, std::move(completeBlock));
}

QVariant JRPaperCategory::archive() const
{
    QVariantList papers;
    for (const auto &p : dataList)
        papers.append(JRQuestionArchive::archivePaperItem(*p));
    // The "_class" tag is what unarchive checks before reading anything.
    return QVariantMap{{QStringLiteral("_class"), QStringLiteral("JRPaperCategory")},
                       {QStringLiteral("_ProductId"), ProductId},
                       {QStringLiteral("_ProductName"), ProductName},
                       {QStringLiteral("_ProductType"), ProductType},
                       {QStringLiteral("_dataList"), papers},
                       {QStringLiteral("_PageCount"), PageCount},
                       {QStringLiteral("_InfoCount"), InfoCount},
                       {QStringLiteral("_currentPage"), currentPage},
                       {QStringLiteral("_time"), time}};
}

JRPaperCategoryPtr JRPaperCategory::unarchive(const QVariant &v)
{
    const QVariantMap m = v.toMap();
    // Anything without the matching tag yields null, which callers skip.
    if (m.value(QStringLiteral("_class")).toString() != QLatin1String("JRPaperCategory"))
        return nullptr;
    auto c = std::make_shared<JRPaperCategory>();
    c->ProductId = m.value(QStringLiteral("_ProductId")).toString();
    c->ProductName = m.value(QStringLiteral("_ProductName")).toString();
    c->ProductType = m.value(QStringLiteral("_ProductType")).toString();
    for (const QVariant &p : m.value(QStringLiteral("_dataList")).toList()) {
        // Items that fail to unarchive are dropped; the others keep their order.
        if (auto item = JRQuestionArchive::unarchivePaperItem(p))
            c->dataList.append(item);
    }
    c->PageCount = m.value(QStringLiteral("_PageCount")).toUInt();
    c->InfoCount = m.value(QStringLiteral("_InfoCount")).toUInt();
    // A missing page defaults to 1; missing counts default to 0.
    c->currentPage = m.value(QStringLiteral("_currentPage"), 1).toUInt();
    c->time = m.value(QStringLiteral("_time")).toString();
    return c;
}

// ---- JRPaperProduct -------------------------------------------------------

JRPaperProduct &JRPaperProduct::sharedInstance()
{
    // Allocated once and never deleted, so it lives until the process exits.
    static JRPaperProduct *store = new JRPaperProduct;
    return *store;
}

QString JRPaperProduct::catalogueFilePath(const QString &userId)
{
    // An empty user id gives an empty path, which callers take as "no file".
    if (userId.isEmpty())
        return {};
    // The id comes from the server: hashed, so it can never name another folder.
    const QString folder = QString::fromLatin1(
        QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    // The file is documents/users/<first 16 hex digits of the id's SHA-1>/kCatalogueFileName.
    return QDir(JRFileManage::documentsDirectory()).filePath(QStringLiteral("users/") + folder + u'/' + kCatalogueFileName);
}

bool JRPaperProduct::writeCatalogue()
{
    const QString path = catalogueFilePath(JRExamUser::userId());
    if (path.isEmpty())
        return false;
    // Memory holding no products, or another user's, is not written. The file is left alone so it
    // cannot be overwritten with someone else's list.
    if (m_catalogueOwner != JRExamUser::userId())
        return true; // nothing of this user in memory: the file stays as it is
    QVariantList list;
    for (const auto &c : m_categoryListData)
        list.append(c->archive());
    return jr::KeyedArchiver::archiveRootObject(list, path);
}

QList<JRPaperCategoryPtr> &JRPaperProduct::categoryListData()
{
    // Online, memory is always the answer; the file is only read offline.
    if (online())
        return m_categoryListData;
    const QString path = catalogueFilePath(JRExamUser::userId());
    if (path.isEmpty() || !QFileInfo::exists(path))
        return m_categoryListData;
    // Each offline call reads the file again and makes new category objects. Pending page requests
    // keep the old objects alive through their captured self.
    const QVariant root = jr::KeyedArchiver::unarchiveObjectWithFile(path);
    // An unreadable file leaves the products in memory as they are.
    if (root.typeId() != QMetaType::QVariantList)
        return m_categoryListData;
    QList<JRPaperCategoryPtr> list;
    for (const QVariant &v : root.toList()) {
        if (auto c = JRPaperCategory::unarchive(v))
            list.append(c);
    }
    // Marks the current user as owner, so writeCatalogue may later write this list back.
    m_categoryListData = list;
    m_catalogueOwner = JRExamUser::userId();
    return m_categoryListData;
}

void JRPaperProduct::GetPaperProductByUserId(const QString &userId, Completion completeBlock)
{
    // Each request bumps the epoch, so only the latest request's reply, and none after clear, is
    // applied.
    const quint64 epoch = ++m_productEpoch;
    m_productsAwaited = true;
    AFWebServiceClient::sharedClient()->getPaperProductListWithUserId(
        userId, [this, epoch, userId, completeBlock](const jr::WebServiceResult &result) {
            // A user change in between: the reply is the old user's.
            if (epoch != m_productEpoch) {
                finish(completeBlock, ignored());
                return;
            }
            // Cleared only by the current reply or by clear; a failure clears it too.
            m_productsAwaited = false;
            if (auto fail = failureOf(result)) {
                finish(completeBlock, *fail);
                return;
            }
            const QJsonArray data = result.reply().data();
            // Both lists are rebuilt from the same elements in the same order, so index i names
            // the same product in each.
            m_categoryListData.clear();
            m_errorCategoryListData.clear();
            for (const QJsonValue &e : data) {
                if (e.isObject())
                    m_categoryListData.append(JRPaperCategory::initWithDict(e.toObject()));
            }
            for (const QJsonValue &e : data) {
                if (e.isObject())
                    m_errorCategoryListData.append(MyErrorQuestionCategory::initWithDict(e.toObject()));
            }
            // Owned by the user the request was made for.
            m_catalogueOwner = userId;
            finish(completeBlock, {});
        });
}

void JRPaperProduct::refreshCourseBoxListByUserId(const QString &userId, int categoryIndex, Completion completeBlock)
{
    // Offline this may reread the file, so the index is checked against the list just returned.
    QList<JRPaperCategoryPtr> &list = categoryListData();
    if (categoryIndex < 0 || categoryIndex >= list.size()) {
        // An out-of-range index fails with an empty text.
        finish(completeBlock, failure(QStringLiteral("")));
        return;
    }
    list.at(categoryIndex)->refreshCourseBoxListByUserId(userId, std::move(completeBlock));
}

void JRPaperProduct::infiniteScrollingCourseBoxListByUserId(const QString &userId, int categoryIndex,
                                                            Completion completeBlock)
{
    QList<JRPaperCategoryPtr> &list = categoryListData();
    if (categoryIndex < 0 || categoryIndex >= list.size()) {
        finish(completeBlock, failure(QStringLiteral("")));
        return;
    }
    list.at(categoryIndex)->infiniteScrollingCourseBoxListByUserId(userId, std::move(completeBlock));
}

QList<PaperItemPtr> JRPaperProduct::rowsOf(int categoryIndex)
{
    QList<JRPaperCategoryPtr> &list = categoryListData();
    if (categoryIndex < 0 || categoryIndex >= list.size())
        return {};
    const JRPaperCategoryPtr product = list.at(categoryIndex);
    // Online, every row is shown.
    if (online())
        return product->dataList;
    const QString user = JRExamUser::userId();
    QList<PaperItemPtr> kept;
    for (const PaperItemPtr &p : product->dataList) {
        // Offline, the number of cached topics is looked up once per PaperId and kept until clear,
        // so later cache changes do not show. Papers with 0 cached topics are hidden.
        if (!m_paperItemShowFlags.contains(p->PaperId))
            m_paperItemShowFlags.insert(p->PaperId, int(JRExaminationCacheTool::allTopicsWithProductId(
                                                            product->ProductId, product->ProductType, p->PaperId, user)
                                                            .size()));
        if (m_paperItemShowFlags.value(p->PaperId) > 0)
            kept.append(p);
    }
    return kept;
}

int JRPaperProduct::countOfCategoryListDataByIndex(int categoryIndex)
{
    // Counts through rowsOf, so the count and paperItemOfCategoryIndex filter alike.
    return int(rowsOf(categoryIndex).size());
}

PaperItemPtr JRPaperProduct::paperItemOfCategoryIndex(int categoryIndex, int courseIndex)
{
    // The same filtered rows as the count, so index n is the n-th visible row.
    const QList<PaperItemPtr> rows = rowsOf(categoryIndex);
    if (courseIndex < 0 || courseIndex >= rows.size())
        return nullptr;
    return rows.at(courseIndex);
}

void JRPaperProduct::refreshMyErrorQuestionListByUserId(const QString &userId, int categoryIndex,
                                                        Completion completeBlock)
{
    // Error categories come only from the last product reply, never from the file, so offline this
    // may be empty.
    if (categoryIndex < 0 || categoryIndex >= m_errorCategoryListData.size()) {
        finish(completeBlock, failure(QStringLiteral("")));
        return;
    }
    m_errorCategoryListData.at(categoryIndex)->refreshMyErrorQuestionListByUserId(userId, std::move(completeBlock));
}

void JRPaperProduct::refreshMyErrorQuestionListByNumberOfQuestions(int n, const QString &userId, int categoryIndex,
                                                                   Completion completeBlock)
{
    if (categoryIndex < 0 || categoryIndex >= m_errorCategoryListData.size()) {
        finish(completeBlock, failure(QStringLiteral("")));
        return;
    }
    m_errorCategoryListData.at(categoryIndex)
        ->refreshMyErrorQuestionListByNumberOfQuestions(n, userId, std::move(completeBlock));
}

int JRPaperProduct::countOfErrorCategoryListDataByIndex(int categoryIndex) const
{
    if (categoryIndex < 0 || categoryIndex >= m_errorCategoryListData.size())
        return 0;
    return m_errorCategoryListData.at(categoryIndex)->countOfDataList();
}

MyErrorQuestionItemPtr JRPaperProduct::errorQuestionOfCategoryIndex(int categoryIndex, int errorIndex) const
{
    if (categoryIndex < 0 || categoryIndex >= m_errorCategoryListData.size())
        return nullptr;
    return m_errorCategoryListData.at(categoryIndex)->errorQuestionWithIndex(errorIndex);
}

void JRPaperProduct::clear()
{
    // The epoch bump makes a pending product reply report ignored().
    ++m_productEpoch;
    m_productsAwaited = false;
    // Pending pages are dropped before the list is cleared, while the categories can still be
    // reached.
    for (const JRPaperCategoryPtr &category : std::as_const(m_categoryListData))
        category->dropPendingPages();
    m_categoryListData.clear();
    m_errorCategoryListData.clear();
    m_paperItemShowFlags.clear();
    m_catalogueOwner.clear();
}
