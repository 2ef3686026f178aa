/*
 * Keeps the online-study tab's two page entries, fills the first one's package list from the
 * bought-products reply, and lays a package's classes out as rows of cards with matching picture
 * addresses. setup() builds both entries at construction; getLearningInfoWithItem rebuilds si1's
 * dataSourceArray in place, and the layout methods read that same list. clearLearnningInfoData
 * empties the list and bumps a counter; each request copies the counter when it is sent, so a
 * reply sent before a later clear stores nothing. The picture helpers are static and hold no
 * state.
 */
#include "course/core/JRLearningManger.h"

#include "account/core/JRCenterInfo.h"
#include "net/AFWebServiceClient.h"

#include <QPointer>

using namespace jr::course;

JRLearningManger &JRLearningManger::sharedInstance()
{
    // A function-local static is initialised once even when threads race to the first call, which
    // is what lets sharedInstance() be called from any thread.
    static JRLearningManger *instance = new JRLearningManger; // lives for the whole run
    return *instance;
}

JRLearningManger::JRLearningManger() { setup(); }

void JRLearningManger::setup()
{
    // si1's dataSourceArray is the list the package reply is written into; nothing in this class
    // writes si2's data.
    m_si1 = JRLearnClassIndex::controllerIndexWithTitle(kCoursesTitle, kGridClass);
    m_si2 = JRLearnClassIndex::controllerIndexWithTitle(kDownloadsTitle, kDownloadsClass);
    // The order here is the order of the pages: courses first, then downloads.
    m_controlleres = {m_si1, m_si2};
}

void JRLearningManger::getLearningInfoWithItem(int item, Completion block)
{
    // Every completion goes through here, so a null block is skipped instead of called.
    auto done = [block](const Result &r) {
        if (block)
            block(r);
    };
    if (item == 1) {
        AFWebServiceClient::sharedClient()->getPublicCategoryListWithBlock(
            [done](const jr::WebServiceResult &result) { done(failureOf(result).value_or(Result())); });
        return;
    }
    if (item != 0)
        return;
    // If the object is gone when the reply comes, nothing is stored, but the completion still
    // runs.
    QPointer<JRLearningManger> self(this);
    AFWebServiceClient::sharedClient()->getProductListWithUserId(
        JRCenterInfo::sharedInstance().UserId(), [self, done, asked = m_clears](const jr::WebServiceResult &result) {
            if (auto fail = failureOf(result)) {
                done(*fail);
                return;
            }
            // Example: sent with asked 3, then a logout clears (count 4): the reply is dropped,
            // yet the completion below still gets an empty, successful result.
            if (self && self->m_clears == asked) {
                QList<JRLearningClassItemPtr> &list = self->m_si1->dataSourceArray();
                // Cleared first, so a successful reply with an empty Data leaves no packages.
                list.clear();
                // One package is appended per Data entry, whatever fields it carries.
                for (const QVariant &entry : dataList(replyMap(result))) {
                    const QVariantMap r = entry.toMap();
                    auto package = std::make_shared<JRLearningClassItem>();
                    package->setProductName(decodedOf(r.value(QStringLiteral("PackageName"))));
                    package->setProductId(textOf(r.value(QStringLiteral("PackageId"))));
                    package->setValidateDate(textOf(r.value(QStringLiteral("ValidateDate"))));
                    package->setOrgCode(textOf(r.value(QStringLiteral("OrgCode"))));
                    package->addlearningClassCoursesWithProductName(package->ProductName(),
                                                                    r.value(QStringLiteral("InfoList")).toList());
                    list.append(package);
                }
            }
            done({});
        });
}

void JRLearningManger::clearLearnningInfoData()
{
    m_si1->dataSourceArray().clear();
    ++m_clears;
}

// Example for n = 5: rows 0 and 1 give 2 (a pair), rows 2 to 4 give 3 (the last three across); n =
// 4 gives 2 for every row; n = 0 gives 1, since any row is then past the end.
int JRLearningManger::sizeTypeOfCount(int n, int r)
{
    if (r >= n || n == 1)
        return 1;
    if (n == 3)
        return 3;
    if (n % 2 == 1 && r >= n - 3)
        return 3;
    return 2;
}

int JRLearningManger::sizeTypeOfIndexPath(int section, int row) const
{
    const auto &list = m_si1->dataSourceArray();
    // A section outside the package list gives type 1 rather than failing.
    if (section < 0 || section >= list.size())
        return 1;
    return sizeTypeOfCount(int(list.at(section)->learningClassCourses().size()), row);
}

int JRLearningManger::numberOfRowsInSection(int section) const
{
    const auto &list = m_si1->dataSourceArray();
    if (list.isEmpty() || section < 0 || section >= list.size())
        return 0;
    const int n = int(list.at(section)->learningClassCourses().size());
    // Up to three classes fit in one row, even zero; beyond that, pairs plus a closing row of
    // three for odd n: n = 7 gives rows 0-1, 2-3, 4-6, which is 7 / 2 = 3.
    return n <= 3 ? 1 : n / 2;
}

QString JRLearningManger::pictureSuffixOfType(int sizeType)
{
    switch (sizeType) {
    case 2:
        return QStringLiteral("_ios@2x.jpg");
    case 3:
        return QStringLiteral("_ios@1x.jpg");
    // Type 1 and every other value share this suffix.
    default:
        return QStringLiteral("_ios@3x.jpg");
    }
}

QString JRLearningManger::imageUnitOfType(int sizeType)
{
    // Anything other than 2 or 3, including 1, gives "_1".
    return sizeType == 2 ? QStringLiteral("_2") : sizeType == 3 ? QStringLiteral("_3") : QStringLiteral("_1");
}

QString JRLearningManger::pictureAddressForType(const QString &address, int sizeType)
{
    const QString suffix = pictureSuffixOfType(sizeType);
    if (address.endsWith(suffix))
        return address;
    // Only the end of the address is rewritten, and only once: a ".jpg" inside the
    // address, or an address of another kind, stays as it is.
    for (int t = 1; t <= 3; ++t) {
        const QString other = pictureSuffixOfType(t);
        if (address.endsWith(other))
            return address.left(address.size() - other.size()) + suffix;
    }
    // 4 is the length of ".jpg"; endsWith is case-sensitive, so an address ending in ".JPG" is
    // returned unchanged.
    if (address.endsWith(QLatin1String(".jpg")))
        return address.left(address.size() - 4) + suffix;
    return address;
}
