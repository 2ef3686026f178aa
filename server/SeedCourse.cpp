/*
 * Adds course content on top of the base seed and, on request, more of it. `seedCourseExtras` runs
 * once inside the seeding transaction after the base packages exist. It writes packages 5 to 7,
 * their classes and lessons, the demo learning record and lesson comments. `seedMoreClasses` can
 * be called any number of times and continues from the current maximum ids and from the subject's
 * oldest publish date, so repeated calls keep appending. Both share the lesson-topic, lecturer and
 * video-id helpers below.
 */
#include "server/SeedCourse.h"

#include "server/ServerDb.h"
#include "server/ServerSchema.h"
#include "server/ServiceContext.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace jr::server {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

// Uppercase hex MD5 of "course" followed by the id, giving a 32-character id that is the same for
// the same number on every run.
QString videoOf(qint64 courseId)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(QByteArray("course") + QByteArray::number(courseId)), QCryptographicHash::Md5)
            .toHex()
            .toUpper());
}

// Fixed base time for the learning record and the comments, so their timestamps never depend on
// the clock.
const QDateTime kRecordBase = QDateTime(QDate(2026, 11, 20), QTime(20, 0, 0));
QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// `classCount` says how many leading entries of `classes` are used; the rest stay null and are
// never read.
struct ExtraPackage {
    int id;
    const char *name;
    const char *org;
    const char *classes[5];
    int classCount;
};

// Ids 5 to 7 continue after packages 1 to 4 written by the base seed, so that seed must run first.
const ExtraPackage kPackages[] = {
    {5, "2026年期货从业单科冲刺班", "JR0005", {"期货基础知识冲刺"}, 1},
    {6, "中级经济师全科精讲班", "JR0006",
     {"经济基础知识", "金融专业知识与实务", "财政税收专业知识与实务", "人力资源管理专业知识与实务",
      "工商管理专业知识与实务"},
     5},
    {7, "2027年银行从业预科班", "JR0007", {}, 0},
};

// Six entries; every lookup below takes an index modulo 6.
const char *const kLessonTopics[] = {"考纲解读", "核心概念", "重点难点", "真题演练", "易错辨析", "考前串讲"};
// The lecturer, comment and name tables have four, five and four entries, matching the `% 4`, `%
// 5` and `% 4` used to index them.
const char *const kLecturers[] = {"王建国", "李晓燕", "陈思远", "赵文博"};
const char *const kComments[] = {"讲得很清楚，重点突出！", "老师的例题很有代表性。", "希望多出几讲真题解析。",
                                 "听完这一讲终于理解了。", "节奏有点快，需要再看一遍。"};
const char *const kNames[] = {"小金", "考证达人", "财会新人", "每天进步一点"};
} // namespace

void seedCourseExtras(Db &db)
{
    Stmt pkg(db.handle(), "INSERT INTO packages (id, name, validate_date, org_code) VALUES (?,?,?,?)");
    Stmt cls(db.handle(), "INSERT INTO classes (id, package_id, name) VALUES (?,?,?)");
    Stmt crs(db.handle(),
             "INSERT INTO courses (id, class_id, package_id, ord, name, content, lecturer, hours, video_id, "
             "expired) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const ExtraPackage &p : kPackages) {
        pkg.bindAll({p.id, u(p.name), QStringLiteral("2027-12-31"), QString::fromLatin1(p.org)});
        pkg.exec();
        for (int c = 0; c < p.classCount; ++c) {
            // Class ids are the package id times ten plus the class number, e.g. package 6's third
            // class is 63.
            const int classId = p.id * 10 + c + 1;
            cls.bindAll({classId, p.id, u(p.classes[c])});
            cls.exec();
            // The one-class package gets eight lessons, the five-class package four per class, and
            // package 7 none because its loop never runs.
            const int lessons = p.classCount == 1 ? 8 : 4;
            for (int k = 1; k <= lessons; ++k) {
                // Course ids are the class id times a hundred plus the lesson, e.g. 6101 for class
                // 61's first lesson, which the learning record below refers to.
                const int courseId = classId * 100 + k;
                const QString topic = u(kLessonTopics[(k - 1) % 6]);
                // The single-class package's first lesson has expired: the grid opens the second.
                const int expired = (p.classCount == 1 && k == 1) ? 1 : 0;
                // Hours come from 35 + 5 × (k % 3): lesson 1 gives 40, 2 gives 45 and 3 gives 35.
                crs.bindAll({courseId, classId, p.id, k, u("第%1讲 %2").arg(k).arg(topic),
                             QString(QStringLiteral("<p>") + u("本讲为%1的%2。").arg(u(p.classes[c]), topic)
                                     + QStringLiteral("</p>")),
                             u(kLecturers[(classId + k) % 4]), QString::number(35 + 5 * (k % 3)), videoOf(courseId),
                             expired});
                crs.exec();
            }
        }
    }

    // The demo account's learning record: lessons of the base packages, newest last.
    Stmt rec(db.handle(), "INSERT OR REPLACE INTO study_records (user_id, course_id, study_date) VALUES (1,?,?)");
    // Ids 1101 to 4102 are lessons from the base seed and 6101 comes from the loop above, so this
    // must run after both.
    const int studied[] = {1101, 1102, 1103, 1201, 1202, 2101, 2102, 2103, 2104, 3101, 3201, 4101, 4102, 6101};
    int i = 0;
    for (int courseId : studied) {
        // Each entry is 5400 s (90 minutes) after the one before, so the fourteenth is 70200 s
        // after the base and the list order is also time order.
        rec.bindAll({courseId, stamp(kRecordBase.addSecs(qint64(i) * 5400))});
        rec.exec();
        ++i;
    }

    // Comments on a few lessons (package id) and open classes (category id).
    Stmt com(db.handle(), "INSERT INTO course_comments (course_id, package_id, user_id, username, content, created) "
                          "VALUES (?,?,NULL,?,?,?)");
    struct Target {
        const char *course;
        const char *package;
        int count;
    };
    // Four targets receive 31 comments in total; `n` keeps counting across targets, so names,
    // texts and hour offsets run on without restarting.
    const Target targets[] = {{"1101", "1", 14}, {"1102", "1", 3}, {"101", "1", 12}, {"201", "2", 2}};
    int n = 0;
    for (const Target &t : targets) {
        for (int k = 0; k < t.count; ++k, ++n) {
            com.bindAll({QString::fromLatin1(t.course), QString::fromLatin1(t.package), u(kNames[n % 4]),
                         u(kComments[n % 5]), stamp(kRecordBase.addSecs(-qint64(n) * 3600))});
            com.exec();
        }
    }
}

bool seedMoreClasses(Db &db, const MoreClasses &more)
{
    // Everything below commits together; the early return for an unknown subject leaves before the
    // commit.
    Transaction tx(db);
    // Gives the next free id as the table's largest id plus one.
    const auto next = [&db](const char *sql) {
        Stmt q(db.handle(), sql);
        q.step();
        return q.integer(0) + 1;
    };
    // The subject is only checked when open classes are asked for, so a call that adds only
    // classes returns true for any subject.
    if (more.openClasses > 0) {
        Stmt known(db.handle(), "SELECT name FROM subjects WHERE id = ?");
        known.bind(1, more.subject);
        if (!known.step())
            return false;
        const QString subject = known.text(0);
        // After the seeded ones, oldest last: a day older every ten, so that pages of ten
        // share a date and the order within a date is the id's.
        Stmt oldest(db.handle(), "SELECT MIN(publish_date) FROM open_classes WHERE subject_id = ?");
        oldest.bind(1, more.subject);
        oldest.step();
        // Only the date part of the oldest publish date is kept; if it does not parse, a fixed
        // fallback date is used.
        QDate from = QDate::fromString(oldest.text(0).left(10), QStringLiteral("yyyy-MM-dd"));
        if (!from.isValid())
            from = QDate(2025, 12, 10);
        qint64 id = next("SELECT MAX(id) FROM open_classes");
        Stmt held(db.handle(), "SELECT COUNT(*) FROM open_classes WHERE subject_id = ?");
        held.bind(1, more.subject);
        held.step();
        // Numbering continues from the subject's current count, e.g. a subject holding 14 gets 15,
        // 16 and so on.
        const int numbered = int(held.integer(0));
        Stmt oc(db.handle(),
                "INSERT INTO open_classes (id, subject_id, name, description, content, publish_date, hours, "
                "is_free, video_id, hits) VALUES (?,?,?,?,?,?,?,?,?,?)");
        for (int i = 0; i < more.openClasses; ++i, ++id) {
            const QString topic = u(kLessonTopics[i % 6]);
            oc.bindAll({id, more.subject, u("%1：%2（第%3讲）").arg(subject, topic).arg(numbered + i + 1),
                        u("%1公开课，第%2讲。").arg(subject).arg(numbered + i + 1),
                        QString(QStringLiteral("<p>") + u("主讲老师：") + u(kLecturers[i % 4]) + QStringLiteral("</p>")),
                        from.addDays(-1 - i / 10).toString(QStringLiteral("yyyy-MM-dd")),
                        QString::number(30 + 5 * (i % 6)), i % 4 == 3 ? QStringLiteral("2") : QStringLiteral("1"),
                        videoOf(id + 5000000), 10 + i % 500});
            oc.exec();
        }
    }
    if (more.classes > 0) {
        // At least one class per package is needed: with zero the inner loop would never advance
        // `made`, and the outer loop would never end.
        const int perPackage = qMax(1, more.perPackage);
        qint64 packageId = next("SELECT MAX(id) FROM packages");
        qint64 classId = next("SELECT MAX(id) FROM classes");
        qint64 courseId = next("SELECT MAX(id) FROM courses");
        Stmt pkg(db.handle(), "INSERT INTO packages (id, name, validate_date, org_code) VALUES (?,?,?,?)");
        Stmt cls(db.handle(), "INSERT INTO classes (id, package_id, name) VALUES (?,?,?)");
        Stmt crs(db.handle(),
                 "INSERT INTO courses (id, class_id, package_id, ord, name, content, lecturer, hours, video_id, "
                 "expired) VALUES (?,?,?,?,?,?,?,?,?,?)");
        // Only the package id advances here, while `made` advances per class, e.g. classes = 10
        // and perPackage = 6 gives two packages holding 6 and 4 classes.
        for (int made = 0; made < more.classes; ++packageId) {
            pkg.bindAll({packageId, u("金融从业资格进阶班（第%1期）").arg(packageId), QStringLiteral("2027-12-31"),
                         QStringLiteral("JR%1").arg(packageId, 4, 10, QLatin1Char('0'))});
            pkg.exec();
            for (int c = 0; c < perPackage && made < more.classes; ++c, ++made, ++classId) {
                const QString name = u("进阶专题%1：%2").arg(made + 1).arg(u(kLessonTopics[made % 6]));
                cls.bindAll({classId, packageId, name});
                cls.exec();
                for (int k = 1; k <= 2; ++k, ++courseId) {
                    // Lessons 1 and 2 take topics 1 and 2 of the six, not the first entry. Hours
                    // are a fixed 40 and no lesson is expired.
                    crs.bindAll({courseId, classId, packageId, k, u("第%1讲 %2").arg(k).arg(u(kLessonTopics[k])),
                                 QString(QStringLiteral("<p>") + u("本讲为%1的第%2讲。").arg(name).arg(k)
                                         + QStringLiteral("</p>")),
                                 u(kLecturers[(made + k) % 4]), QString::number(40), videoOf(courseId), 0});
                    crs.exec();
                }
            }
        }
    }
    tx.commit();
    return true;
}

} // namespace jr::server
