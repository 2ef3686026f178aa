#pragma once

#include "course/core/CourseResult.h"
#include "course/core/JRCourseItem.h"
#include "ui/core/ListPaging.h"

#include <QList>
#include <QObject>

// The lessons of one class: the whole list at once, or page by page; and, with the
// same fields, the pages of the logged-in user's learning record. The creator sets
// the class identifiers first. Main thread only.
class JRCourseManger : public QObject {
    Q_OBJECT
public:
    explicit JRCourseManger(QObject *parent = nullptr);

    QString OrgCode() const { return m_OrgCode; }
    QString PackageId() const { return m_PackageId; }
    QString ClassId() const { return m_ClassId; }
    QString ClassName() const { return m_ClassName; }
    QString classImageUrl() const { return m_classImageUrl; }
    void setOrgCode(const QString &v) { m_OrgCode = v; }
    void setPackageId(const QString &v) { m_PackageId = v; }
    void setClassId(const QString &v) { m_ClassId = v; }
    void setClassName(const QString &v) { m_ClassName = v; }
    void setClassImageUrl(const QString &v) { m_classImageUrl = v; }

    const QList<JRCourseItemPtr> &InfoList() const { return m_InfoList; }
    QString Time() const { return m_Time; }
    quint32 PageCount() const { return m_PageCount; }
    quint32 InfoCount() const { return m_InfoCount; }
    void setTime(const QString &v) { m_Time = v; }
    void setPageCount(quint32 v) { m_PageCount = v; }
    void setInfoCount(quint32 v) { m_InfoCount = v; }

    // The whole lesson list of the class. A successful reply replaces the held list;
    // a failure or a refusal leaves it.
    void getCourseListsWithReturnBlock(jr::course::Completion block);
    // One page of the class's lessons; page 1 restarts the stamp and, on success,
    // replaces the list. Past the last known page: "没有更多数据！", nothing sent.
    // A page asked for before a later first page, a user change or clearInfoData()
    // changes nothing when it comes, and its completion gets an ignored result; so
    // does a later page asked for while one is on its way (nothing is sent).
    void getCourseWithPage(quint32 page, quint32 pageSize, jr::course::Completion block);
    // One page of the user's learning record, with the same rules.
    void getCourseRecordWithPage(quint32 page, quint32 pageSize, jr::course::Completion block);

    // Reads a page's "Data": sets the counts and returns its lessons; nothing for an empty "Data".
    QList<JRCourseItemPtr> analysisDataFromArray(const QVariantList &data);
    void appendInfoListWithArray(const QList<JRCourseItemPtr> &items);
    void clearInfoList();
    void clearInfoData();
    quint32 numbersOfInfoCount() const { return quint32(m_InfoList.size()); }
    // Clamped to the list; nothing on an empty list.
    JRCourseItemPtr getConsultingItemWithIndex(int index) const;

    // The page the list goes on with, and the ask whose reply is awaited.
    const jr::ListPaging &paging() const { return m_paging; }

private:
    using Sender = std::function<void(const QString &time, jr::WebServiceCompletion reply)>;
    // Whose list a page is: asked again when the reply comes.
    using Owner = QString (JRCourseManger::*)() const;
    QString lessonsOwner() const;
    QString recordOwner() const;
    void fetchPage(Owner owner, quint32 page, const QString &stampKey, const Sender &send,
                   jr::course::Completion block);

    QString m_OrgCode, m_PackageId, m_ClassId, m_ClassName, m_classImageUrl;
    QList<JRCourseItemPtr> m_InfoList;
    jr::ListPaging m_paging;
    QString m_Time;
    quint32 m_PageCount = 0;
    quint32 m_InfoCount = 0;
};
using JRCourseMangerPtr = std::shared_ptr<JRCourseManger>;
