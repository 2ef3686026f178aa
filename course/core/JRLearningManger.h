#pragma once

#include "course/core/CourseResult.h"
#include "course/core/JRLearningModels.h"

#include <QObject>

// The one data object of the online-study tab: its two pages, the class packages the
// logged-in user has bought, and the arrangement of a package's class cards.
// sharedInstance() may be called from any thread; everything else on the main thread.
class JRLearningManger : public QObject {
    Q_OBJECT
public:
    static JRLearningManger &sharedInstance();

    // Page titles and the screen classes that show them.
    static inline const QString kCoursesTitle = QStringLiteral("我的课程");
    static inline const QString kDownloadsTitle = QStringLiteral("下载管理");
    static inline const QString kGridClass = QStringLiteral("JRLearnClassViewController");
    static inline const QString kDownloadsClass = QStringLiteral("JRDownloadManagerController");

    const JRLearnClassIndexPtr &si1() const { return m_si1; }
    const JRLearnClassIndexPtr &si2() const { return m_si2; }
    const QList<JRLearnClassIndexPtr> &controlleres() const { return m_controlleres; }
    void setSi1(const JRLearnClassIndexPtr &v) { m_si1 = v; }
    void setSi2(const JRLearnClassIndexPtr &v) { m_si2 = v; }
    void setControlleres(const QList<JRLearnClassIndexPtr> &v) { m_controlleres = v; }

    // The bought packages (si1's data).
    const QList<JRLearningClassItemPtr> &packages() const { return m_si1->dataSourceArray(); }

    // Item 0 fetches the bought packages: only a successful reply replaces them. Item 1
    // asks for the open-class categories and stores nothing. Other items: nothing, no
    // completion. The completion comes once the answer has been handled; it carries the
    // failure when there was one (the held packages then stay). A reply asked for before
    // the last clear belongs to whoever was logged in then: it stores nothing.
    void getLearningInfoWithItem(int item, jr::course::Completion block);
    void clearLearnningInfoData();
    int learnningInfoCount() const { return int(m_si1->dataSourceArray().size()); }

    // Card size type of class `row` of package `section`: 1 one card across, 2 two, 3 three.
    int sizeTypeOfIndexPath(int section, int row) const;
    // The same rule for a package of n classes.
    static int sizeTypeOfCount(int n, int row);
    // Card rows of a package.
    int numberOfRowsInSection(int section) const;

    // The picture variant of a card of that size type: "_ios@3x.jpg", "_ios@2x.jpg", "_ios@1x.jpg".
    static QString pictureSuffixOfType(int sizeType);
    // The unit of the placeholder picture of that size type: "_1", "_2", "_3".
    static QString imageUnitOfType(int sizeType);
    // The address of the picture variant: its trailing ".jpg" (or a variant suffix it
    // already carries) becomes the type's suffix; any other address stays as it is.
    static QString pictureAddressForType(const QString &address, int sizeType);

private:
    JRLearningManger();
    void setup();

    JRLearnClassIndexPtr m_si1;
    JRLearnClassIndexPtr m_si2;
    QList<JRLearnClassIndexPtr> m_controlleres;
    quint64 m_clears = 0;
};
