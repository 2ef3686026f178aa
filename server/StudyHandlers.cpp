// StudyAndTestManagement.asmx, and the course methods of UsersManagement.asmx:
// class packages, lessons, study records, class comments, papers and answers.
#include "server/HandlerSupport.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace jr::server {

namespace {

// ---- lessons ------------------------------------------------------------------

const char *const kLessonSelect =
    "SELECT c.id, c.name, sr.study_date, c.package_id, c.class_id, p.org_code, c.content, c.video_id, "
    "c.lecturer, c.hours, c.expired FROM courses c JOIN packages p ON p.id = c.package_id "
    "LEFT JOIN study_records sr ON sr.course_id = c.id AND sr.user_id = ? ";

// Reads the columns by their positions in kLessonSelect. IsStudy is "1" when the LEFT JOIN found
// this user's study record (a non-null study_date). IsExpired is "0" when the expired column is
// nonzero and "1" when it is zero, and coursePlay refuses the "0" case. Because kLessonSelect's
// first placeholder is the user in that join, every query built on it binds the user first.
QJsonObject lessonRecord(const Stmt &q)
{
    return QJsonObject{
        {"CourseId", num(q.integer(0))},
        {"CourseName", encoded(q.text(1))},
        {"StudyDate", q.text(2)},
        {"PackageId", num(q.integer(3))},
        {"ClassId", num(q.integer(4))},
        {"OrgCode", q.text(5)},
        {"IsStudy", q.isNull(2) ? "0" : "1"},
        {"Content", encoded(q.text(6))},
        {"CCVedioId", q.text(7)},
        {"Lecturer", encoded(q.text(8))},
        {"Hours", q.text(9)},
        {"IsExpired", q.integer(10) ? "0" : "1"},
    };
}

// Returns the row id of the user named by key, or 0 when userById finds none. Callers treat 0 as
// "no user".
qint64 userIdOf(Context &c, const QString &key = QStringLiteral("userId"))
{
    UserRow u;
    return userById(c.db, c.params.value(key), &u) ? u.id : 0;
}

// Lessons of one class of a package, whole or paged.
QJsonObject lessonsOfClass(Context &c, const QString &pageKey, const QString &sizeKey, bool paged,
                           const QString &stampKey)
{
    // A request without a user (the client leaves out everything from a missing
    // first pair on) has no class to show.
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    // The -1 fallbacks are bound as ids like any other value, so a missing packageId or classId
    // only finds rows stored under -1.
    const qint64 package = c.params.integer(QStringLiteral("packageId"), -1);
    const qint64 cls = c.params.integer(QStringLiteral("classId"), -1);
    // Lessons follow c.ord within the class. The user is bound ahead of the class and package for
    // kLessonSelect's join.
    const std::string base = std::string(kLessonSelect) + "WHERE c.class_id = ? AND c.package_id = ? ORDER BY c.ord";
    // Unpaged mode returns the whole class through reply::ok, with no paging figures.
    if (!paged) {
        Stmt q(c.db.handle(), base.c_str());
        q.bindAll({user, cls, package});
        QJsonArray items;
        while (q.step())
            items.append(lessonRecord(q));
        return reply::ok(items);
    }
    // Paged mode reads page and size under the keys the caller names, and the list stamp under
    // stampKey.
    const Page page = pageOf(c.params, pageKey, sizeKey);
    const QString stamp = listStamp(c.params, stampKey);
    // The count takes no user, because study state does not change how many lessons the class has.
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM courses WHERE class_id = ? AND package_id = ?");
    count.bindAll({cls, package});
    count.step();
    // LIMIT and OFFSET go after the ORDER BY, and are bound after the user, class and package.
    const std::string sql = base + " LIMIT ? OFFSET ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bindAll({user, cls, package, page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(lessonRecord(q));
    // The reply echoes the request's list stamp rather than the current time.
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), stamp);
}

QJsonObject getCourseByClassId(Context &c)
{
    // Paging is used only when pageIndex is present. Without it, every lesson of the class comes
    // back in one reply.
    return lessonsOfClass(c, QStringLiteral("pageIndex"), QStringLiteral("pageSize"),
                          c.params.has(QStringLiteral("pageIndex")), QStringLiteral("time"));
}

QJsonObject getCourseByClass(Context &c)
{
    // Always paged, using "page" as the page key.
    return lessonsOfClass(c, QStringLiteral("page"), QStringLiteral("pageSize"), true, QStringLiteral("time"));
}

// The user's learning record, newest first.
QJsonObject courseRecord(Context &c, const QString &pageKey, const QString &replyStampKey)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    const Page page = pageOf(c.params, pageKey, QStringLiteral("pageSize"));
    // Only records studied at or before this stamp are counted and listed, so records stored after
    // the stamp do not slide into later pages of the same listing.
    const QString stamp = listStamp(c.params, QStringLiteral("time"));
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM study_records WHERE user_id = ? AND study_date <= ?");
    count.bindAll({user, stamp});
    count.step();
    // sr.user_id IS NOT NULL keeps only lessons this user has studied. c.id orders lessons that
    // share a study date.
    const std::string sql = std::string(kLessonSelect)
        + "WHERE sr.user_id IS NOT NULL AND sr.study_date <= ? ORDER BY sr.study_date DESC, c.id LIMIT ? OFFSET ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bindAll({user, stamp, page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(lessonRecord(q));
    // The stamp is echoed under replyStampKey, which the two registered services spell
    // differently.
    return reply::paged(items, count.integer(0), page.size, replyStampKey, stamp);
}

// The study service pages by "pageIndex" and answers with "Time". The users service below uses
// "page" and "time".
QJsonObject studyCourseRecord(Context &c) { return courseRecord(c, QStringLiteral("pageIndex"), QStringLiteral("Time")); }
QJsonObject usersCourseRecord(Context &c) { return courseRecord(c, QStringLiteral("page"), QStringLiteral("time")); }

// Looks a lesson up by the identifiers the player sends.
bool findLesson(Context &c, qint64 user, QJsonObject *record)
{
    // Course and package must match together, so a course id under another package is not found.
    const std::string sql = std::string(kLessonSelect) + "WHERE c.id = ? AND c.package_id = ?";
    Stmt q(c.db.handle(), sql.c_str());
    // The user is bound first for kLessonSelect's join, then the course and package ids, with -1
    // when a parameter is absent.
    q.bindAll({user, c.params.integer(QStringLiteral("courseId"), -1), c.params.integer(QStringLiteral("packageId"), -1)});
    if (!q.step())
        return false;
    *record = lessonRecord(q);
    return true;
}

QJsonObject coursePlay(Context &c)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("请先登录"));
    QJsonObject lesson;
    if (!findLesson(c, user, &lesson))
        return reply::fail(msg("课程不存在"));
    // Refuses lessons whose IsExpired is "0", which lessonRecord sets when the expired column is
    // nonzero.
    if (lesson.value(QStringLiteral("IsExpired")).toString() == QLatin1String("0"))
        return reply::fail(msg("课程已过期"));
    const QString video = lesson.value(QStringLiteral("CCVedioId")).toString();
    // The same encoded constant is added to every lesson.
    lesson.insert(QStringLiteral("CCUserId"), encoded(QStringLiteral("7D4A95E3B61C08F2")));
    lesson.insert(QStringLiteral("CCVideoId"), encoded(video));
    // The video URL is baseUrl/video/<video id>.mp4, built from the same value as CCVedioId.
    lesson.insert(QStringLiteral("CCVideoUrl"), encoded(QStringLiteral("%1/video/%2.mp4").arg(c.baseUrl, video)));
    return reply::okRecord(lesson);
}

// The study record: the player reports each lesson it starts.
QJsonObject courseCertification(Context &c)
{
    // An open class is sent with the user alone, or with nothing when nobody is
    // known: there is no lesson to record, and the player reads no reply.
    if (!c.params.has(QStringLiteral("courseId")))
        return reply::ok(QJsonArray(), msg("公开课无需学习记录"));
    // From here on a courseId is present, so a user and an existing lesson are required.
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("请先登录"));
    QJsonObject lesson;
    if (!findLesson(c, user, &lesson))
        return reply::fail(msg("课程不存在"));
    // An upsert keeps one record per user and course. Playing a lesson again only moves study_date
    // to now, and that date is what courseRecord sorts on.
    Stmt up(c.db.handle(),
            "INSERT INTO study_records (user_id, course_id, study_date) VALUES (?,?,?) "
            "ON CONFLICT(user_id, course_id) DO UPDATE SET study_date = excluded.study_date");
    // The course id is read back from the built lesson record rather than from the request.
    up.bindAll({user, lesson.value(QStringLiteral("CourseId")).toString().toLongLong(), nowStamp()});
    up.exec();
    return reply::ok(QJsonArray(), msg("学习记录已保存"));
}

QJsonObject courseCommentList(Context &c)
{
    // missingKey reports the first absent key in the order given here, and its message names that
    // key.
    if (const QString key = missingKey(c.params, {"packageId", "courseId"}); !key.isEmpty())
        return reply::fail(missingKeyMessage(key));
    const Page page = pageOf(c.params, QStringLiteral("pageIndex"), QStringLiteral("pageSize"));
    // Only comments created at or before the list stamp are counted or shown.
    const QString stamp = listStamp(c.params, QStringLiteral("time"));
    const QString course = c.params.value(QStringLiteral("courseId")).trimmed();
    const QString package = c.params.value(QStringLiteral("packageId")).trimmed();
    // Course and package are bound as trimmed text, in both the count and the page query.
    Stmt count(c.db.handle(),
               "SELECT COUNT(*) FROM course_comments WHERE course_id = ? AND package_id = ? AND created <= ?");
    count.bindAll({course, package, stamp});
    count.step();
    Stmt q(c.db.handle(),
           "SELECT id, content, created, username, user_id FROM course_comments WHERE course_id = ? AND package_id = ? "
           "AND created <= ? ORDER BY created DESC, id DESC LIMIT ? OFFSET ?");
    q.bindAll({course, package, stamp, page.size, page.offset()});
    QJsonArray items;
    while (q.step()) {
        // A NULL user_id becomes an invalid QVariant, and commenterPicture gets it with the stored
        // name.
        const QVariant userId = q.isNull(4) ? QVariant() : QVariant(q.integer(4));
        items.append(QJsonObject{{"RemarkId", num(q.integer(0))},
                                 {"Comment", encoded(q.text(1))},
                                 {"CreateDate", q.text(2)},
                                 {"CreateUserName", encoded(q.text(3))},
                                 {"HeadImg", commenterPicture(c.db, userId, q.text(3), c.baseUrl)}});
    }
    // The request's stamp is echoed under "time".
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), stamp);
}

// A class is a lesson of a package, or an open class under its subject.
bool classExists(Context &c, const QString &course, const QString &package)
{
    // Looks in courses first, then in open_classes with packageId read as the subject. For
    // example, courseId=7 and packageId=2 pass if course 7 belongs to package 2, or if open class
    // 7 is under subject 2.
    Stmt lesson(c.db.handle(), "SELECT 1 FROM courses WHERE id = ? AND package_id = ?");
    lesson.bindAll({course.toLongLong(), package.toLongLong()});
    if (lesson.step())
        return true;
    Stmt open(c.db.handle(), "SELECT 1 FROM open_classes WHERE id = ? AND subject_id = ?");
    open.bindAll({course.toLongLong(), package.toLongLong()});
    return open.step();
}

QJsonObject subCourseComment(Context &c)
{
    UserRow u;
    // The login check runs before the key check, so a missing user is reported ahead of missing
    // ids.
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return reply::fail(msg("请先登录"));
    if (const QString key = missingKey(c.params, {"packageId", "courseId"}); !key.isEmpty())
        return reply::fail(missingKeyMessage(key));
    const QString course = c.params.value(QStringLiteral("courseId")).trimmed();
    const QString package = c.params.value(QStringLiteral("packageId")).trimmed();
    if (!classExists(c, course, package))
        return reply::fail(msg("课程不存在"));
    // content is base64-decoded and cleaned. Text that cleans to nothing is refused before the
    // length limit applies.
    const QString text = cleanComment(c.params.base64(QStringLiteral("content")));
    if (text.isEmpty())
        return reply::fail(msg("评论内容不能为空"));
    if (commentTooLong(text))
        return reply::fail(commentTooLongMessage());
    Stmt ins(c.db.handle(),
             "INSERT INTO course_comments (course_id, package_id, user_id, username, content, created) VALUES (?,?,?,?,?,?)");
    // Course and package are stored as trimmed text, together with the account's id and display
    // name.
    ins.bindAll({course, package, u.id, displayName(u), text, nowStamp()});
    ins.exec();
    return reply::ok(QJsonArray(), msg("评论成功"));
}

// Every account holds every class package of the stand-in.
QJsonObject buyProductList(Context &c)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    Stmt pk(c.db.handle(), "SELECT id, name, validate_date, org_code FROM packages ORDER BY id");
    // cl is prepared once and rebound for each package. For each class it counts all of the
    // class's courses, and the courses this user has studied. hasLearn only reports whether that
    // second count is above zero.
    Stmt cl(c.db.handle(),
            "SELECT cl.id, cl.name, (SELECT COUNT(*) FROM courses WHERE class_id = cl.id), "
            "(SELECT COUNT(*) FROM study_records sr JOIN courses co ON co.id = sr.course_id "
            " WHERE co.class_id = cl.id AND sr.user_id = ?) FROM classes cl WHERE cl.package_id = ? ORDER BY cl.id");
    QJsonArray packages;
    while (pk.step()) {
        QJsonArray classes;
        // Binds the user and the package row that pk is currently on.
        cl.bindAll({user, pk.integer(0)});
        while (cl.step()) {
            classes.append(QJsonObject{{"ProductId", num(pk.integer(0))},
                                       {"ClassName", encoded(cl.text(1))},
                                       {"ClassId", num(cl.integer(0))},
                                       {"Image", classCardImageUrl(c.baseUrl, cl.integer(0))},
                                       {"CourseCount", num(cl.integer(2))},
                                       {"hasLearn", cl.integer(3) > 0 ? "1" : "0"}});
        }
        // Resets cl so the next package can bind and step it again.
        cl.reset();
        packages.append(QJsonObject{{"PackageId", num(pk.integer(0))},
                                    {"PackageName", encoded(pk.text(1))},
                                    {"ValidateDate", pk.text(2)},
                                    {"OrgCode", pk.text(3)},
                                    {"InfoList", classes}});
    }
    return reply::ok(packages);
}

QJsonObject myClassList(Context &c)
{
    // A known user is required, but the list is every class of every package, not filtered by
    // user.
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    // The total counts every row of classes.
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM classes");
    count.step();
    // Each class brings its package's id, name and org code, plus its lesson count. The image URL
    // is built from the class id.
    Stmt q(c.db.handle(),
           "SELECT cl.id, cl.name, p.id, p.name, p.org_code, (SELECT COUNT(*) FROM courses WHERE class_id = cl.id) "
           "FROM classes cl JOIN packages p ON p.id = cl.package_id ORDER BY cl.id LIMIT ? OFFSET ?");
    q.bindAll({page.size, page.offset()});
    QJsonArray items;
    while (q.step()) {
        items.append(QJsonObject{{"ClassId", num(q.integer(0))},
                                 {"ClassName", encoded(q.text(1))},
                                 {"PackageId", num(q.integer(2))},
                                 {"PackageName", encoded(q.text(3))},
                                 {"OrgCode", q.text(4)},
                                 {"CourseCount", num(q.integer(5))},
                                 {"Image", classImageUrl(c.baseUrl, q.integer(0))}});
    }
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), nowStamp());
}

QJsonObject myCourseList(Context &c)
{
    // The user only feeds the IsStudy join. The list itself is every lesson.
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM courses");
    count.step();
    // Sorted by package, then class, then lesson order, so a page never mixes up the order within
    // a class.
    const std::string sql = std::string(kLessonSelect) + "ORDER BY c.package_id, c.class_id, c.ord LIMIT ? OFFSET ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bindAll({user, page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(lessonRecord(q));
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), nowStamp());
}

// Nothing in the stand-in gives classes away: the gift lists are empty pages.
QJsonObject emptyGiftList(Context &c)
{
    // An unknown user is still refused, even though the page is always empty.
    if (!userIdOf(c))
        return reply::fail(msg("用户不存在"));
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    return reply::paged(QJsonArray(), 0, page.size, QStringLiteral("time"), nowStamp());
}

QJsonObject hotCourseList(Context &c)
{
    // Open classes are sorted by hits, most first. Equal hits fall back to id order.
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    Stmt count(c.db.handle(), "SELECT COUNT(*) FROM open_classes");
    count.step();
    const std::string sql = std::string(kOpenClassSelect) + "ORDER BY hits DESC, id LIMIT ? OFFSET ?";
    Stmt q(c.db.handle(), sql.c_str());
    q.bindAll({page.size, page.offset()});
    QJsonArray items;
    while (q.step())
        items.append(openClassRecord(q, c.baseUrl));
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("time"), nowStamp());
}

// ---- papers -------------------------------------------------------------------

struct OptionRow {
    // Database id of the option, sent as AnswerId.
    qint64 id;
    // Option position, sent as PointId. Options are loaded in this order.
    int ord;
    QString code, content, comment;
    // Marks a right option. rightCodes joins the codes of all options marked this way.
    bool correct;
};
struct QuestionRow {
    // Question id, which is also the key of the given answers in submitPaper.
    qint64 id = 0;
    // 0 for a top-level question. Otherwise the id of the Case question this one belongs to.
    qint64 parent = 0;
    // kind is Single, Multi, Judge, Case or something else. main is the stem text.
    QString kind, main;
    QList<OptionRow> options;
    QList<int> children; // indexes into the paper's question list
};

struct PaperRow {
    qint64 id = 0, productId = 0;
    QString name, category, created, publisher, productName;
    int timeSet = 0, difficulty = 0;
    // Points for each question of a kind. caseScore applies to each child of a Case question, not
    // to the Case itself.
    double singleScore = 0, multiScore = 0, judgeScore = 0, indefiniteScore = 0, caseScore = 0;
};

// Returns false when the paper is missing. Because of the inner join, it also returns false when
// the paper's product has no paper_products row.
bool loadPaper(Db &db, qint64 id, PaperRow *p)
{
    Stmt q(db.handle(),
           "SELECT pa.id, pa.product_id, pa.name, pa.category, pa.created, pa.publisher, pa.time_set, pa.difficulty, "
           "pa.single_score, pa.multi_score, pa.judge_score, pa.indefinite_score, pa.case_score, pr.name "
           "FROM papers pa JOIN paper_products pr ON pr.id = pa.product_id WHERE pa.id = ?");
    q.bind(1, id);
    if (!q.step())
        return false;
    p->id = q.integer(0);
    p->productId = q.integer(1);
    p->name = q.text(2);
    p->category = q.text(3);
    p->created = q.text(4);
    p->publisher = q.text(5);
    p->timeSet = int(q.integer(6));
    p->difficulty = int(q.integer(7));
    p->singleScore = q.real(8);
    p->multiScore = q.real(9);
    p->judgeScore = q.real(10);
    p->indefiniteScore = q.real(11);
    p->caseScore = q.real(12);
    p->productName = q.text(13);
    return true;
}

// All questions of a paper with their options; top-level ones in paper order.
QList<QuestionRow> loadQuestions(Db &db, qint64 paper)
{
    QList<QuestionRow> rows;
    QHash<qint64, int> index;
    Stmt q(db.handle(),
           "SELECT id, IFNULL(parent_id, 0), kind, main FROM questions WHERE paper_id = ? "
           "ORDER BY parent_id IS NOT NULL, ord, id");
    q.bind(1, paper);
    while (q.step()) {
        QuestionRow r;
        r.id = q.integer(0);
        r.parent = q.integer(1);
        r.kind = q.text(2);
        r.main = q.text(3);
        // index maps a question id to its position in rows. It is used to link children and attach
        // options.
        index.insert(r.id, int(rows.size()));
        rows.append(r);
    }
    for (int i = 0; i < rows.size(); ++i) {
        // A child whose parent is not in this paper stays unlinked. Its parent field is still
        // nonzero, so paperJson skips it.
        if (rows[i].parent && index.contains(rows[i].parent))
            rows[index.value(rows[i].parent)].children.append(i);
    }
    // One query fetches every option of the paper, instead of one query per question.
    Stmt o(db.handle(),
           "SELECT o.question_id, o.id, o.ord, o.code, o.content, o.comment, o.correct FROM options o "
           "JOIN questions q ON q.id = o.question_id WHERE q.paper_id = ? ORDER BY o.question_id, o.ord");
    o.bind(1, paper);
    while (o.step()) {
        const auto it = index.constFind(o.integer(0));
        // Options of questions missing from index are skipped. The rest are appended in o.ord
        // order.
        if (it == index.cend())
            continue;
        rows[*it].options.append({o.integer(1), int(o.integer(2)), o.text(3), o.text(4), o.text(5), o.integer(6) != 0});
    }
    return rows;
}

// Sorted, comma-joined codes of the right options. For example, right options C and A give "A,C".
// normalisedAnswer produces the same form, so submitPaper can compare plain strings.
QString rightCodes(const QuestionRow &q)
{
    QStringList codes;
    for (const OptionRow &o : q.options) {
        if (o.correct)
            codes << o.code;
    }
    codes.sort();
    return codes.join(u',');
}

// The option texts are plain base64 in papers and "encoded text" in the error book.
QJsonArray optionRecords(const QuestionRow &q, bool errorBook)
{
    // Option ids and positions are sent as JSON numbers, while CorrectAnswer is the text "True" or
    // "False".
    QJsonArray out;
    for (const OptionRow &o : q.options) {
        out.append(QJsonObject{{"AnswerId", o.id},
                               {"PointId", o.ord},
                               {"Code", o.code},
                               {"Content", errorBook ? encoded(o.content) : b64(o.content)},
                               {"Comment", errorBook ? encoded(o.comment) : b64(o.comment)},
                               {"CorrectAnswer", o.correct ? "True" : "False"}});
    }
    return out;
}

// Walks only top-level questions. A Case question contributes its children, adding caseScore once
// per child. Any kind other than Single, Multi, Judge and Case is listed as indefinite and scored
// at indefiniteScore. TotalCount counts top-level questions, so a case with three children counts
// once. For example, two Single questions at 2.0 and one Case with three children at 1.5 give a
// total of 8.5 and a TotalCount of 3.
QJsonObject paperJson(const PaperRow &p, const QList<QuestionRow> &rows)
{
    QJsonArray single, multi, judge, indefinite, cases;
    double total = 0;
    int topCount = 0;
    for (const QuestionRow &q : rows) {
        if (q.parent)
            continue;
        ++topCount;
        if (q.kind == QLatin1String("Case")) {
            QJsonArray children;
            // Children come in the order loadQuestions linked them: ord, then id.
            for (int ci : q.children) {
                const QuestionRow &child = rows[ci];
                children.append(QJsonObject{{"ChildQuestionId", child.id},
                                            {"ChildConcreteType", child.kind},
                                            {"ChildMain", b64(child.main)},
                                            {"ChildAnswerCount", child.options.size()},
                                            {"ChildAnswers", optionRecords(child, false)}});
                total += p.caseScore;
            }
            cases.append(QJsonObject{{"QuestionId", q.id},
                                     {"ConcreteType", q.kind},
                                     {"Main", b64(q.main)},
                                     {"AnswerCount", 0},
                                     {"ChildQuestions", children}});
            continue;
        }
        const QJsonObject record{{"QuestionId", q.id},
                                 {"ConcreteType", q.kind},
                                 {"Main", b64(q.main)},
                                 {"AnswerCount", q.options.size()},
                                 {"Answers", optionRecords(q, false)}};
        if (q.kind == QLatin1String("Single")) {
            single.append(record);
            total += p.singleScore;
        } else if (q.kind == QLatin1String("Multi")) {
            multi.append(record);
            total += p.multiScore;
        } else if (q.kind == QLatin1String("Judge")) {
            judge.append(record);
            total += p.judgeScore;
        } else {
            indefinite.append(record);
            total += p.indefiniteScore;
        }
    }
    // Counts are the sizes of the per-kind arrays, so a Case adds 1 to CaseCount whatever its
    // number of children.
    return QJsonObject{
        {"PaperId", p.id}, {"PaperCategory", p.category}, {"PaperName", p.name}, {"TimeSet", p.timeSet},
        {"SingleScore", p.singleScore}, {"MultiScore", p.multiScore}, {"IndefiniteScore", p.indefiniteScore},
        {"JudgeScore", p.judgeScore}, {"CaseScore", p.caseScore}, {"TotalScore", total},
        {"SingleCount", single.size()}, {"MultiCount", multi.size()}, {"IndefiniteCount", indefinite.size()},
        {"JudgeCount", judge.size()}, {"CaseCount", cases.size()}, {"TotalCount", topCount},
        {"Difficulty", p.difficulty}, {"PublishPerson", p.publisher}, {"PublishDate", p.created},
        {"SingleQuestions", single}, {"MultiQuestions", multi}, {"JudgeQuestions", judge},
        {"IndefiniteQuestions", indefinite}, {"CaseQuestions", cases},
    };
}

double questionScore(const PaperRow &p, const QuestionRow &q)
{
    // Any question with a parent scores caseScore, whatever its own kind.
    if (q.parent)
        return p.caseScore;
    if (q.kind == QLatin1String("Single"))
        return p.singleScore;
    if (q.kind == QLatin1String("Multi"))
        return p.multiScore;
    if (q.kind == QLatin1String("Judge"))
        return p.judgeScore;
    if (q.kind == QLatin1String("Indefinite"))
        return p.indefiniteScore;
    // Top-level kinds other than the four named above score 0 here.
    return 0;
}

QJsonObject paperProductList(Context &c)
{
    // A known user is required, although the product list does not depend on the user.
    if (!userIdOf(c))
        return reply::fail(msg("用户不存在"));
    Stmt q(c.db.handle(), "SELECT id, name, type FROM paper_products ORDER BY id");
    QJsonArray items;
    while (q.step())
        items.append(QJsonObject{{"ProductId", num(q.integer(0))}, {"ProductName", encoded(q.text(1))}, {"ProductType", q.text(2)}});
    return reply::ok(items);
}

// "" and absent mean any product; otherwise id and type must match.
QString productFilter(Context &c, QVariantList *binds)
{
    // Adds one clause, and one value to binds, per non-empty parameter, in clause order. The
    // caller must bind binds after its own earlier placeholders.
    QString where;
    const QString product = c.params.value(QStringLiteral("ProductId")).trimmed();
    const QString type = c.params.value(QStringLiteral("ProductType")).trimmed();
    if (!product.isEmpty()) {
        where += QStringLiteral(" AND pr.id = ?");
        // The product id is bound as a number, and the type as text.
        binds->append(product.toLongLong());
    }
    if (!type.isEmpty()) {
        where += QStringLiteral(" AND pr.type = ?");
        binds->append(type);
    }
    return where;
}

void bindList(Stmt &q, const QVariantList &values, int first = 1)
{
    int i = first;
    for (const QVariant &v : values) {
        // Int and LongLong values are bound as integers. Everything else is bound through
        // toString, so a QString holding digits is bound as text.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            q.bind(i++, v.toLongLong());
        else
            q.bind(i++, v.toString());
    }
}

QJsonObject paperList(Context &c)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    const Page page = pageOf(c.params, QStringLiteral("pageIndex"), QStringLiteral("pageSize"));
    const QString stamp = listStamp(c.params, QStringLiteral("time"));
    // The stamp is the first WHERE value, and productFilter appends its values after it.
    QVariantList binds{stamp};
    const QString where = QStringLiteral(" WHERE pa.created <= ?") + productFilter(c, &binds);

    // The count joins paper_products so the same product filter applies.
    Stmt count(c.db.handle(), ("SELECT COUNT(*) FROM papers pa JOIN paper_products pr ON pr.id = pa.product_id" + where).toUtf8().constData());
    bindList(count, binds);
    count.step();

    // The questions' count and score are kept per paper (keepPaperFigures): a page reads
    // no question. The page is chosen first, so a user's runs are looked up for its rows only.
    const QString sql = QStringLiteral(
        "SELECT pa.id, pa.name, pa.time_set, pa.created, pa.product, IFNULL(f.question_count, 0), "
        "(SELECT submitted FROM submissions s WHERE s.paper_id = pa.id AND s.user_id = ? ORDER BY s.id DESC LIMIT 1), "
        "(SELECT score FROM submissions s WHERE s.paper_id = pa.id AND s.user_id = ? ORDER BY s.id DESC LIMIT 1), "
        "IFNULL(f.total_score, 0) "
        "FROM (SELECT pa.id, pa.name, pa.time_set, pa.created, pr.name AS product "
        "FROM papers pa JOIN paper_products pr ON pr.id = pa.product_id")
        + where + QStringLiteral(" ORDER BY pa.created DESC, pa.id DESC LIMIT ? OFFSET ?) pa "
                                 "LEFT JOIN paper_figures f ON f.paper_id = pa.id "
                                 "ORDER BY pa.created DESC, pa.id DESC");
    Stmt q(c.db.handle(), sql.toUtf8().constData());
    // The two correlated subqueries come before the WHERE in the SQL text, so their user binds
    // take positions 1 and 2. The WHERE values start at 3, followed by LIMIT and OFFSET. For
    // example, with the stamp and a product id, binds has two values at 3 and 4, so LIMIT is 5 and
    // OFFSET is 6.
    q.bind(1, user).bind(2, user);
    bindList(q, binds, 3);
    q.bind(3 + int(binds.size()), page.size).bind(4 + int(binds.size()), page.offset());

    QJsonArray items;
    while (q.step()) {
        const qint64 paper = q.integer(0);
        // A paper counts as answered when this user's latest submission for it has a non-null
        // submitted time.
        const bool answered = !q.isNull(6);
        // PaperInstanceId is the paper id plus 100000. For example, paper 12 becomes 100012.
        items.append(QJsonObject{{"PaperInstanceId", num(100000 + paper)},
                                 {"PaperId", num(paper)},
                                 {"PaperName", q.text(1)},
                                 {"TimeSet", num(q.integer(2))},
                                 {"TotalCount", num(q.integer(5))},
                                 {"TotalScore", QString::number(q.real(8), 'f', 1)},
                                 {"ProductName", q.text(4)},
                                 {"PaperCrateDate", q.text(3).left(10)},
                                 {"IsAnswer", answered ? "1" : "0"},
                                 {"AnswerDate", answered ? q.text(6) : QString()},
                                 {"GetScore", answered ? q.text(7) : QString()}});
    }
    return reply::paged(items, count.integer(0), page.size, QStringLiteral("Time"), stamp);
}

QJsonObject questionListByPaper(Context &c)
{
    // No user is required. Without one, the paper is returned with an empty answer list.
    const qint64 user = userIdOf(c);
    PaperRow p;
    if (!loadPaper(c.db, c.params.integer(QStringLiteral("paperId"), -1), &p))
        return reply::fail(msg("试卷不存在"));
    QJsonArray answers;
    if (user) {
        // Only the latest submission's sheet is returned.
        Stmt s(c.db.handle(), "SELECT sheet, submitted FROM submissions WHERE user_id = ? AND paper_id = ? ORDER BY id DESC LIMIT 1");
        s.bindAll({user, p.id});
        if (s.step()) {
            // The stored sheet is the compact JSON that submitPaper saved. The paper id and the
            // submit time are added to it.
            QJsonObject sheet = QJsonDocument::fromJson(s.text(0).toUtf8()).object();
            sheet.insert(QStringLiteral("PaperId"), num(p.id));
            sheet.insert(QStringLiteral("FinishTestDate"), s.text(1));
            answers.append(sheet);
        }
    }
    QJsonObject r = reply::ok();
    // PaperJson is a one-element array that holds the built paper.
    r.insert(QStringLiteral("PaperJson"), QJsonArray{paperJson(p, loadQuestions(c.db, p.id))});
    r.insert(QStringLiteral("UserAnswerJson"), answers);
    return r;
}

// Keeps letters only, uppercased, with duplicates removed, sorted and comma-joined. For example,
// "b a,B" becomes "A,B". Digits and other non-letters are dropped.
QString normalisedAnswer(const QString &text)
{
    QStringList codes;
    for (const QChar ch : text) {
        if (ch.isLetter())
            codes << QString(ch.toUpper());
    }
    codes.removeDuplicates();
    codes.sort();
    return codes.join(u',');
}

// How long after a run is stored the same sheet is taken as that run sent again.
constexpr int kResendWindowSecs = 5 * 60;

QJsonObject submitPaper(Context &c)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    PaperRow p;
    if (!loadPaper(c.db, c.params.integer(QStringLiteral("paperId"), -1), &p))
        return reply::fail(msg("试卷不存在"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(c.params.value(QStringLiteral("yourAnswerString")).toUtf8(), &error);
    // Anything that is not a JSON object is refused before any scoring.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return reply::fail(msg("答案格式不正确"));
    const QJsonObject sheet = doc.object();

    // Score the sheet ourselves and fill the error book with what was missed.
    const QList<QuestionRow> rows = loadQuestions(c.db, p.id);
    QHash<qint64, QString> given;
    // Maps question id to YourAnswer across the four flat lists. If an id appears more than once,
    // the last one read wins.
    for (const char *list : {"SingleAnswers", "MultiAnswers", "JudgeAnswers", "IndefiniteAnswers"}) {
        for (const QJsonValue &v : sheet.value(QLatin1String(list)).toArray()) {
            const QJsonObject a = v.toObject();
            // toVariant().toLongLong() accepts an id sent either as a number or as digit text.
            given.insert(a.value(QStringLiteral("QuestionId")).toVariant().toLongLong(),
                         a.value(QStringLiteral("YourAnswer")).toString());
        }
    }
    // Child answers of Case questions go into the same map, keyed by child id.
    for (const QJsonValue &v : sheet.value(QStringLiteral("CaseAnswers")).toArray()) {
        for (const QJsonValue &child : v.toObject().value(QStringLiteral("ChildQuestions")).toArray()) {
            const QJsonObject a = child.toObject();
            given.insert(a.value(QStringLiteral("ChildQuestionId")).toVariant().toLongLong(),
                         a.value(QStringLiteral("ChildYourAnswer")).toString());
        }
    }

    const QString now = nowStamp();
    // productId falls back to the paper's own product when the parameter is absent.
    const QString productId = c.params.value(QStringLiteral("productId"), num(p.productId));
    const QString productType = c.params.value(QStringLiteral("productType"));
    double points = 0;
    // The duplicate check, the error-book updates and the new submission all run inside this
    // transaction, which is committed at the end.
    Transaction tx(c.db);
    // A run sent again whose reply was lost, or a copy a slow hop passes on late (the same
    // user, paper, product and sheet as a run stored in the last few minutes, even with a
    // later run stored since) is the one already here: it is neither stored nor booked
    // twice, and the later run stays the latest. The same sheet after that is another run.
    {
        // since is five minutes before serviceNow, in the text form the stamps are stored in, so
        // the >= comparison works on that text. For example, at 10:07:00 it takes in runs stored
        // at 10:02:00 or later.
        const QString since =
            serviceNow().addSecs(-kResendWindowSecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        Stmt recent(c.db.handle(), "SELECT sheet, score, submitted FROM submissions WHERE user_id = ? AND paper_id = ? AND "
                                   "product_id = ? AND product_type = ? AND submitted >= ? ORDER BY id DESC");
        recent.bindAll({user, p.id, productId, productType, since});
        while (recent.step()) {
            // Compares parsed objects, so differences in key order or spacing in the sent text do
            // not matter, but any changed answer does.
            if (QJsonDocument::fromJson(recent.text(0).toUtf8()).object() != sheet)
                continue;
            // Replies with the stored run's time and score and writes nothing.
            QJsonObject r = reply::ok(QJsonArray(), msg("提交成功"));
            r.insert(QStringLiteral("SubmitPaperTime"), recent.text(2));
            r.insert(QStringLiteral("Score"), recent.text(1));
            return r;
        }
    }
    // Upserts per user, product, type and question. A repeated miss replaces the selection and
    // date and adds one to times.
    Stmt wrong(c.db.handle(),
               "INSERT INTO error_questions (user_id, product_id, product_type, question_id, selection, right_answer, "
               "error_date) VALUES (?,?,?,?,?,?,?) ON CONFLICT(user_id, product_id, product_type, question_id) DO UPDATE "
               "SET selection = excluded.selection, error_date = excluded.error_date, times = times + 1");
    for (const QuestionRow &r : rows) {
        // Case questions carry no answer of their own. Their children are scored as separate rows.
        if (r.kind == QLatin1String("Case"))
            continue;
        // Unanswered questions are neither scored nor added to the error book.
        if (!given.contains(r.id))
            continue;
        const QString yours = normalisedAnswer(given.value(r.id));
        const QString right = rightCodes(r);
        // Both sides are in normalised form. For example, with right answer "A,C", a given "ca"
        // scores and a given "A" is booked as a miss.
        if (yours == right) {
            points += questionScore(p, r);
            continue;
        }
        wrong.bindAll({user, productId, productType, r.id, yours, right, now});
        wrong.exec();
    }
    // The score is text with one decimal, and is stored and returned in that form.
    const QString score = QString::number(points, 'f', 1);
    Stmt ins(c.db.handle(),
             "INSERT INTO submissions (user_id, paper_id, product_id, product_type, sheet, score, submitted) VALUES (?,?,?,?,?,?,?)");
    // The sheet is stored as compact JSON, which questionListByPaper and the resend check later
    // parse.
    ins.bindAll({user, p.id, productId, productType,
                 QString::fromUtf8(QJsonDocument(sheet).toJson(QJsonDocument::Compact)), score, now});
    ins.exec();
    tx.commit();
    QJsonObject r = reply::ok(QJsonArray(), msg("提交成功"));
    r.insert(QStringLiteral("SubmitPaperTime"), now);
    r.insert(QStringLiteral("Score"), score);
    return r;
}

QJsonObject errorQuestionList(Context &c)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    // This list falls back to a page size of 20.
    const Page page = pageOf(c.params, QStringLiteral("pageIndex"), QStringLiteral("pageSize"), 20);
    const QString stamp = listStamp(c.params, QStringLiteral("time"));
    // The user and stamp are bound first. The optional product and type follow as text values.
    QVariantList binds{user, stamp};
    QString where = QStringLiteral(" WHERE e.user_id = ? AND e.error_date <= ?");
    const QString product = c.params.value(QStringLiteral("ProductId")).trimmed();
    const QString type = c.params.value(QStringLiteral("ProductType")).trimmed();
    if (!product.isEmpty()) {
        where += QStringLiteral(" AND e.product_id = ?");
        binds.append(product);
    }
    if (!type.isEmpty()) {
        where += QStringLiteral(" AND e.product_type = ?");
        binds.append(type);
    }
    Stmt count(c.db.handle(), ("SELECT COUNT(*) FROM error_questions e" + where).toUtf8().constData());
    bindList(count, binds);
    count.step();
    // For a child question, the last select column is its parent's stem, and an empty string for a
    // top-level one.
    const QString sql = QStringLiteral(
        "SELECT e.question_id, e.error_date, e.times, e.selection, e.right_answer, q.paper_id, q.kind, q.main, "
        "IFNULL((SELECT main FROM questions parent WHERE parent.id = q.parent_id), ''), e.product_id "
        "FROM error_questions e JOIN questions q ON q.id = e.question_id")
        + where + QStringLiteral(" ORDER BY e.error_date DESC, e.question_id LIMIT ? OFFSET ?");
    Stmt q(c.db.handle(), sql.toUtf8().constData());
    bindList(q, binds);
    q.bind(int(binds.size()) + 1, page.size).bind(int(binds.size()) + 2, page.offset());
    QJsonArray items;
    QHash<qint64, QList<QuestionRow>> papers;
    while (q.step()) {
        // Each paper's questions are loaded once per reply and kept in papers, to find the options
        // of the missed question.
        const qint64 paper = q.integer(5);
        if (!papers.contains(paper))
            papers.insert(paper, loadQuestions(c.db, paper));
        QuestionRow question;
        // If no question matches, question stays default and has no options, so AnswerJson is
        // empty.
        for (const QuestionRow &r : papers.value(paper)) {
            if (r.id == q.integer(0))
                question = r;
        }
        const QString material = q.text(8);
        // A child question's stem is its parent's text, then "<br/>", then its own text.
        const QString stem = material.isEmpty() ? q.text(7) : material + QStringLiteral("<br/>") + q.text(7);
        items.append(QJsonObject{{"QuestionId", q.integer(0)},
                                 {"ErrorDate", q.text(1)},
                                 {"ErrorType", q.integer(2)},
                                 {"Selection", q.text(3)},
                                 {"RightAnswer", q.text(4)},
                                 {"Main", encoded(stem)},
                                 {"SubjectId", q.text(9).toLongLong()},
                                 {"AnswerJson", optionRecords(question, true)},
                                 {"ConcreteType", q.text(6)}});
    }
    const qint64 total = count.integer(0);
    // Built here instead of through reply::paged. PageCount rounds up, so 45 rows at size 20 give
    // 3.
    QJsonObject r{{"Result", "1"},
                  {"ErrorMsg", ""},
                  {"Data", QJsonObject{{"InfoCount", total},
                                       {"PageCount", (total + page.size - 1) / page.size},
                                       {"InfoList", items}}},
                  {"Time", stamp}};
    return r;
}

// Exercises attached to a lesson: the questions of one of the papers.
QJsonObject questionListOfCourse(Context &c)
{
    const qint64 course = c.params.integer(QStringLiteral("courseId"), -1);
    Stmt lesson(c.db.handle(), "SELECT package_id FROM courses WHERE id = ?");
    lesson.bind(1, course);
    if (!lesson.step())
        return reply::fail(msg("课程不存在"));
    // Every paper, in id order. The lesson picks one by its id modulo the paper count. For
    // example, course 7 with three papers takes the second id.
    Stmt papers(c.db.handle(), "SELECT id FROM papers ORDER BY id");
    QList<qint64> ids;
    while (papers.step())
        ids << papers.integer(0);
    if (ids.isEmpty())
        return reply::fail(msg("暂无习题"));
    PaperRow p;
    loadPaper(c.db, ids.at(int(course % ids.size())), &p);
    QJsonArray all;
    for (const QuestionRow &r : loadQuestions(c.db, p.id)) {
        // Only top-level questions that are not Case are kept.
        if (r.parent || r.kind == QLatin1String("Case"))
            continue;
        all.append(QJsonObject{{"QuestionId", r.id},
                               {"ConcreteType", r.kind},
                               {"Main", b64(r.main)},
                               {"AnswerCount", r.options.size()},
                               {"Answers", optionRecords(r, false)}});
    }
    const Page page = pageOf(c.params, QStringLiteral("page"), QStringLiteral("pageSize"));
    QJsonArray items;
    // Paging is done in memory over the built array. An offset past the end gives an empty page.
    for (qint64 i = page.offset(); i < all.size() && i < page.offset() + page.size; ++i)
        items.append(all.at(i));
    // The total is the number of kept questions, not the number of questions on the page.
    return reply::paged(items, all.size(), page.size, QStringLiteral("time"), nowStamp());
}

QJsonObject answerHandIn(Context &c)
{
    const qint64 user = userIdOf(c);
    if (!user)
        return reply::fail(msg("用户不存在"));
    const QString course = c.params.value(QStringLiteral("courseId")).trimmed();
    // The answer is stored as raw text after a parse check. courseId is stored trimmed, without a
    // lookup in courses.
    const QString answer = c.params.value(QStringLiteral("jsonAnswer"));
    QJsonParseError error;
    QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (answer.isEmpty() || error.error != QJsonParseError::NoError)
        return reply::fail(msg("答案格式不正确"));
    Stmt ins(c.db.handle(), "INSERT INTO course_answers (user_id, course_id, answer, created) VALUES (?,?,?,?)");
    ins.bindAll({user, course, answer, nowStamp()});
    ins.exec();
    return reply::ok(QJsonArray(), msg("提交成功"));
}

} // namespace

// Some methods are registered more than once. The two GetCourseRecord entries differ in page key
// and stamp key. coursePlay also answers CourseDownLoad, and both gift lists share emptyGiftList.
void registerStudyHandlers(Registry &r)
{
    r.add(kStudy, QStringLiteral("GetQuestionListByPaperId"), questionListByPaper);
    r.add(kStudy, QStringLiteral("CoursePlay"), coursePlay);
    r.add(kStudy, QStringLiteral("CourseCertification"), courseCertification);
    r.add(kStudy, QStringLiteral("GetInfoCourseCommentList"), courseCommentList);
    r.add(kStudy, QStringLiteral("SubInfoCourseComment"), subCourseComment);
    r.add(kStudy, QStringLiteral("GetBuyProductList"), buyProductList);
    r.add(kStudy, QStringLiteral("GetCourseByClassId"), getCourseByClassId);
    r.add(kStudy, QStringLiteral("GetCourseRecord"), studyCourseRecord);
    r.add(kStudy, QStringLiteral("GetPaperProductList"), paperProductList);
    r.add(kStudy, QStringLiteral("GetPaperList"), paperList);
    r.add(kStudy, QStringLiteral("SubmitPaper"), submitPaper);
    r.add(kStudy, QStringLiteral("GetErrorQuestionList"), errorQuestionList);

    r.add(kUsers, QStringLiteral("GetCourseRecord"), usersCourseRecord);
    r.add(kUsers, QStringLiteral("GetCourseByClass"), getCourseByClass);
    r.add(kUsers, QStringLiteral("GetQuestionList"), questionListOfCourse);
    r.add(kUsers, QStringLiteral("AnswerHandIn"), answerHandIn);
    r.add(kUsers, QStringLiteral("GetMyCLassList"), myClassList);
    r.add(kUsers, QStringLiteral("GetMyCourseList"), myCourseList);
    r.add(kUsers, QStringLiteral("GetMyGiftClassList"), emptyGiftList);
    r.add(kUsers, QStringLiteral("GetMyGiftCourseList"), emptyGiftList);
    r.add(kUsers, QStringLiteral("CourseDownLoad"), coursePlay);
    r.add(kUsers, QStringLiteral("GetHotCourseList"), hotCourseList);
}

} // namespace jr::server
