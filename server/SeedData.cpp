/*
 * Builds the whole first content of a fresh database: the demo account, news with comments,
 * subjects and open classes, course packages, question papers and store products. `seedDatabase`
 * runs every step in one transaction in a fixed order and then sets the `seeded` flag. Fixed-seed
 * `Rng` instances, one per step, give identical text on every run, and one step's draws never
 * shift another's. `addOlderArticles` later appends further news through the same `addNews`,
 * continuing the id sequence.
 */
#include "server/SeedContent.h"
#include "server/SeedCourse.h"
#include "server/ServerSchema.h"
#include "server/ServiceContext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

namespace jr::server {

namespace {

using namespace seed;

// Deterministic so every fresh data folder holds the same content.
struct Rng {
    // Linear congruential generator working modulo 2^32 through unsigned wraparound. `next` drops
    // the low 8 bits, whose periods are short, and returns 24-bit values.
    quint32 state;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // `n` must be positive; the result lies in 0..n-1.
    int below(int n) { return int(next() % quint32(n)); }
};

QString u(const char *s) { return QString::fromUtf8(s); }

// Uppercase hex MD5 of the UTF-8 text. For "course" plus a number this matches `videoOf` in the
// course extras.
QString videoId(const QString &seedText)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(seedText.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Newest point in time of the seed; articles, open classes, papers and products are all dated
// backwards from it.
const QDateTime kBase = QDateTime(QDate(2025, 12, 10), QTime(9, 0, 0));
QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The index order matters: packages, paper products and store products pick areas by index.
struct Area {
    const char *subject;
    const char *exam;
    const char *courses[3];
};

const Area kAreas[] = {
    {"银行从业", "银行业专业人员职业资格", {"银行业法律法规与综合能力", "个人理财", "风险管理"}},
    {"证券从业", "证券从业资格", {"金融市场基础知识", "证券市场基本法律法规", "证券投资顾问业务"}},
    {"基金从业", "基金从业资格", {"基金法律法规、职业道德与业务规范", "证券投资基金基础知识", "私募股权投资基金基础知识"}},
    {"期货从业", "期货从业资格", {"期货基础知识", "期货法律法规", "期货投资分析"}},
    {"会计职称", "初级会计专业技术资格", {"初级会计实务", "经济法基础", "会计基础"}},
    {"经济师", "中级经济师", {"经济基础知识", "金融专业知识与实务", "财政税收专业知识与实务"}},
};
constexpr int kAreaCount = int(sizeof(kAreas) / sizeof(kAreas[0]));

// Each paragraph joins two random sentences, so `count` paragraphs consume 2 × count draws.
QString paragraphs(Rng &rng, int count)
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<p>") + u(kSentences[rng.below(kSentenceCount)]) + u(kSentences[rng.below(kSentenceCount)]) + QStringLiteral("</p>");
    return html;
}

void seedUsers(Db &db)
{
    Stmt ins(db.handle(),
             "INSERT INTO users (username, password, mobile, email, name, nickname, gender, cidtype, "
             "cidnum, birthday, fixphone, postcode, mailaddress, qqnum, msnnum, signature, created) "
             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    ins.bindAll({QStringLiteral("demo"), hashPassword(QStringLiteral("demo2026")), QStringLiteral("13800138000"), QStringLiteral("demo@jrstudy.cn"),
                 u("张明"), u("小金"), u("男"), u("身份证"), QStringLiteral("110101199001011234"), QStringLiteral("1990-01-01"),
                 QStringLiteral("010-62345678"), QStringLiteral("100080"), u("北京市海淀区中关村大街1号"), QStringLiteral("12345678"), QStringLiteral(""),
                 u("一次通过所有考试！"), stamp(kBase.addYears(-1))});
    ins.exec();
}

// Articles numbered first .. first + count - 1, each 17 hours older than the one
// before it; the first ones of the seed are the focus articles and have comments.
void addNews(Db &db, int first, int count, bool withComments)
{
    // Seeding from `first` makes a batch starting at a given id reproducible. The draws below must
    // keep their order, or every later title and comment changes.
    Rng rng{20260101u + quint32(first - 1)};
    Stmt art(db.handle(),
             "INSERT INTO articles (id, title, pubdate, image, hotimage, pdfurl, hits, content, "
             "description, sharecontent, focus) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    Stmt com(db.handle(),
             "INSERT INTO article_comments (info_id, user_id, username, content, created) VALUES (?,NULL,?,?,?)");
    const char *const templates[] = {
        "%1年%2考试报名时间公布", "%2《%3》高频考点：%4", "%2备考经验：如何攻克%4",
        "%1年%2成绩查询入口开通", "%4知识点精讲", "%2考试大纲解读：%4变化较大",
        "权威解读：%4对%2考生的影响", "%2模拟题精选——%4专项",
    };
    for (int i = first; i < first + count; ++i) {
        const Area &area = kAreas[rng.below(kAreaCount)];
        const QString topic = u(kTopics[rng.below(kTopicCount)]);
        const QString course = u(area.courses[rng.below(3)]);
        // Article i is (i − 1) × 17 hours before the base, e.g. article 240 is 4063 hours back, so
        // ids ascend as dates descend.
        const QDateTime pub = kBase.addSecs(-qint64(i - 1) * 17 * 3600);
        // `replace` is used instead of `arg` because templates use varying subsets of %1 to %4.
        // `arg` would fill the lowest marker present, e.g. putting the year into %2. The year is
        // one past the publication year.
        const QString title = u(templates[rng.below(8)])
                                  .replace(QStringLiteral("%1"), QString::number(pub.date().year() + 1))
                                  .replace(QStringLiteral("%2"), u(area.exam))
                                  .replace(QStringLiteral("%3"), course)
                                  .replace(QStringLiteral("%4"), topic);
        const QString description = u(kSentences[rng.below(kSentenceCount)]);
        const QString content = QStringLiteral("<h3>") + title + QStringLiteral("</h3>") + paragraphs(rng, 4 + rng.below(4));
        art.bindAll({i, title, stamp(pub), QStringLiteral("/images/news/%1.png").arg(i),
                     QStringLiteral("/images/focus/%1.png").arg(i), QString(), 100 + rng.below(5000),
                     content, description, QString(title + u("——金融考试资讯")), i <= 6 ? 1 : 0});
        art.exec();
        if (!withComments)
            continue;
        // Zero to eight comments; comment c lands 10 minutes + c × 30 minutes + up to 15 minutes
        // after publication, so comments rise in time.
        const int comments = rng.below(9);
        for (int c = 0; c < comments; ++c) {
            com.bindAll({i, u(kNickNames[rng.below(kNickNameCount)]), u(kComments[rng.below(kCommentCount)]),
                         stamp(pub.addSecs(600 + qint64(c) * 1800 + rng.below(900)))});
            com.exec();
        }
    }
}

void seedNews(Db &db)
{
    addNews(db, 1, 240, true);
}

void seedClasses(Db &db)
{
    // Open classes draw only for paragraphs and hits; the base courses below draw one sentence
    // each from the same generator.
    Rng rng{77u};
    Stmt sub(db.handle(), "INSERT INTO subjects (id, name) VALUES (?,?)");
    Stmt oc(db.handle(),
            "INSERT INTO open_classes (id, subject_id, name, description, content, publish_date, hours, "
            "is_free, video_id, hits) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (int s = 0; s < kAreaCount; ++s) {
        sub.bindAll({s + 1, u(kAreas[s].subject)});
        sub.exec();
        for (int i = 0; i < 14; ++i) {
            // Ids are the subject times a hundred plus the lesson, e.g. subject 2's fifth open
            // class is 205.
            const int id = (s + 1) * 100 + i + 1;
            const QString topic = u(kTopics[(s * 7 + i) % kTopicCount]);
            const QString name = u("%1：%2精讲（第%3讲）").arg(u(kAreas[s].subject), topic).arg(i + 1);
            oc.bindAll({id, s + 1, name, u("%1公开课，带你掌握%2的核心考点。").arg(u(kAreas[s].exam), topic),
                        QString(QStringLiteral("<p>") + u("主讲老师：") + u(kLecturers[(s + i) % kLecturerCount]) + QStringLiteral("</p>") + paragraphs(rng, 2)),
                        stamp(kBase.addDays(-(i * 6 + s))).left(10), QString::number(30 + 5 * (i % 6)),
                        i % 4 == 3 ? QStringLiteral("2") : QStringLiteral("1"), videoId(QString(QStringLiteral("open") + QString::number(id))), 50 + rng.below(3000)});
            oc.exec();
        }
    }

    Stmt pkg(db.handle(), "INSERT INTO packages (id, name, validate_date, org_code) VALUES (?,?,?,?)");
    Stmt cls(db.handle(), "INSERT INTO classes (id, package_id, name) VALUES (?,?,?)");
    Stmt crs(db.handle(),
             "INSERT INTO courses (id, class_id, package_id, ord, name, content, lecturer, hours, video_id, "
             "expired) VALUES (?,?,?,?,?,?,?,?,?,?)");
    const char *const packageNames[] = {
        "2026年银行从业资格全科通关班", "证券从业资格签约保障班", "基金从业资格精品课程",
        "初级会计专业技术资格全程班",
    };
    // Packages 1 to 4 use areas 0, 1, 2 and 4, so no base package uses area 3.
    const int packageAreas[] = {0, 1, 2, 4};
    for (int p = 1; p <= 4; ++p) {
        const Area &area = kAreas[packageAreas[p - 1]];
        pkg.bindAll({p, u(packageNames[p - 1]), QStringLiteral("2027-06-30"), QStringLiteral("JR%1").arg(p, 4, 10, QLatin1Char('0'))});
        pkg.exec();
        for (int c = 1; c <= 3; ++c) {
            // Class ids 11..43 and course ids 1101..4308 follow the same ×10 / ×100 scheme as the
            // course extras, which rely on these ids.
            const int classId = p * 10 + c;
            cls.bindAll({classId, p, u(area.courses[c - 1])});
            cls.exec();
            for (int k = 1; k <= 8; ++k) {
                const int courseId = classId * 100 + k;
                const QString topic = u(kTopics[(classId + k * 3) % kTopicCount]);
                crs.bindAll({courseId, classId, p, k, u("第%1讲 %2").arg(k).arg(topic),
                             QString(QStringLiteral("<p>") + u("本讲围绕%1展开，").arg(topic) + u(kSentences[rng.below(kSentenceCount)]) + QStringLiteral("</p>")),
                             k == 8 ? QString() : u(kLecturers[(classId + k) % kLecturerCount]),
                             QString::number(40 + 5 * (k % 4)), videoId(QString(QStringLiteral("course") + QString::number(courseId))),
                             (p == 4 && c == 3) ? 1 : 0});
                crs.exec();
            }
        }
    }
}

// Hands out question and option ids from 1 upwards across all papers. One writer must serve the
// whole run to keep ids unique, and the counters assume the tables start empty.
struct QuestionWriter {
    Db &db;
    Stmt q;
    Stmt o;
    qint64 nextQuestion = 1;
    qint64 nextOption = 1;

    explicit QuestionWriter(Db &d)
        : db(d)
        , q(d.handle(), "INSERT INTO questions (id, paper_id, parent_id, kind, ord, main) VALUES (?,?,?,?,?,?)")
        , o(d.handle(), "INSERT INTO options (id, question_id, ord, code, content, comment, correct) VALUES (?,?,?,?,?,?,?)")
    {
    }

    // Top-level questions pass parent 0 and store NULL. The returned id lets options and case
    // children refer to the question.
    qint64 question(int paper, qint64 parent, const QString &kind, int ord, const QString &main)
    {
        const qint64 id = nextQuestion++;
        q.bind(1, id).bind(2, paper);
        if (parent > 0)
            q.bind(3, parent);
        else
            q.bindNull(3);
        q.bind(4, kind).bind(5, ord).bind(6, main);
        q.exec();
        return id;
    }

    // Writes options A to D; a letter is correct when it appears in the answer code. For "ACD", A,
    // C and D are marked correct with the explanation, while B gets the generic comment.
    void choice(qint64 question, const ChoiceItem &item)
    {
        const QString answer = u(item.answer);
        for (int i = 0; i < 4; ++i) {
            const QString code(QChar(u'A' + i));
            const bool right = answer.contains(code);
            o.bindAll({nextOption++, question, i, code, u(item.options[i]),
                       right ? u(item.explanation) : u("该选项不符合题意。"), right ? 1 : 0});
            o.exec();
        }
    }

    // Writes two options, A and B, with exactly one correct; only the correct one carries the
    // item's explanation.
    void judge(qint64 question, const JudgeItem &item)
    {
        o.bindAll({nextOption++, question, 0, QStringLiteral("A"), u("正确"), item.right ? u(item.explanation) : u("该说法错误。"),
                   item.right ? 1 : 0});
        o.exec();
        o.bindAll({nextOption++, question, 1, QStringLiteral("B"), u("错误"), item.right ? u("该说法正确。") : u(item.explanation),
                   item.right ? 0 : 1});
        o.exec();
    }
};

void seedPapers(Db &db)
{
    Stmt prod(db.handle(), "INSERT INTO paper_products (id, name, type) VALUES (?,?,?)");
    Stmt paper(db.handle(),
               "INSERT INTO papers (id, product_id, name, category, time_set, created, publisher, difficulty, "
               "single_score, multi_score, judge_score, indefinite_score, case_score) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QuestionWriter w(db);
    const int productAreas[] = {0, 1, 2, 3};
    for (int p = 1; p <= 4; ++p) {
        const Area &area = kAreas[productAreas[p - 1]];
        // Products 1 and 2 get type "1", and 3 and 4 get type "2".
        prod.bindAll({p, u("%1题库").arg(u(area.subject)), p <= 2 ? QStringLiteral("1") : QStringLiteral("2")});
        prod.exec();
        for (int n = 1; n <= 12; ++n) {
            // Paper ids are product × 100 + n. Every fourth paper (n = 4, 8, 12) is a real-exam
            // paper numbered n / 4, i.e. 1 to 3.
            const int paperId = p * 100 + n;
            const QString course = u(area.courses[(n - 1) % 3]);
            const QString name = n % 4 == 0 ? u("2025年%1《%2》真题卷（%3）").arg(u(area.subject), course).arg(n / 4)
                                            : u("%1《%2》模拟试卷（%3）").arg(u(area.subject), course).arg(n);
            // Difficulty is 1 + n % 3, in 1..3. Scores per kind are: single 1, multi 2, judge 0.5,
            // indefinite 2, case 2.
            paper.bindAll({paperId, p, name, n % 4 == 0 ? u("真题") : u("模拟题"), 120,
                           stamp(kBase.addDays(-(p * 13 + n * 5))), u("金融考试研究中心"), 1 + n % 3, 1.0, 2.0,
                           0.5, 2.0, 2.0});
            paper.exec();
            // The shift rotates each bank so neighbouring papers start at different items. Each
            // paper gets 25 top-level questions and 31 question rows.
            const int shift = p * 5 + n;
            int ord = 0;
            for (int i = 0; i < 5; ++i) {
                const JudgeItem &item = kJudge[(shift + i) % kJudgeCount];
                w.judge(w.question(paperId, 0, QStringLiteral("Judge"), ord++, u(item.stem)), item);
            }
            for (int i = 0; i < 10; ++i) {
                const ChoiceItem &item = kSingle[(shift + i) % kSingleCount];
                w.choice(w.question(paperId, 0, QStringLiteral("Single"), ord++, u(item.stem)), item);
            }
            for (int i = 0; i < 5; ++i) {
                const ChoiceItem &item = kMulti[(shift + i) % kMultiCount];
                w.choice(w.question(paperId, 0, QStringLiteral("Multi"), ord++, u(item.stem)), item);
            }
            for (int i = 0; i < 3; ++i) {
                const ChoiceItem &item = kIndefinite[(shift + i) % kIndefiniteCount];
                w.choice(w.question(paperId, 0, QStringLiteral("Indefinite"), ord++, u(item.stem)), item);
            }
            for (int i = 0; i < 2; ++i) {
                const CaseItem &item = kCases[(shift + i) % kCaseCount];
                const qint64 caseId = w.question(paperId, 0, QStringLiteral("Case"), ord++, u(item.material));
                // Case children restart their ord at 0 under the case question and take their kind
                // from the item.
                for (int c = 0; c < 3; ++c)
                    w.choice(w.question(paperId, caseId, u(item.kinds[c]), c, u(item.children[c].stem)),
                             item.children[c]);
            }
        }
    }
}

void seedStore(Db &db)
{
    Rng rng{4242u};
    Stmt ins(db.handle(),
             "INSERT INTO store_products (id, category_id, type_id, city_id, name, price, old_price, "
             "description, hot, created) VALUES (?,?,?,?,?,?,?,?,?,?)");
    const char *const kinds[] = {"面授精讲班", "网络课程", "考前冲刺班", "真题解析教材"};
    for (int i = 1; i <= 24; ++i) {
        const Area &area = kAreas[(i - 1) % kAreaCount];
        // `kind` is 0..3 and the area cycles within it, so each kind has six products, one per
        // area.
        const int kind = (i - 1) / kAreaCount;
        const int category = kind == 3 ? 3 : (kind == 1 ? 2 : 1);
        const int type = kind == 3 ? 2 : 1;
        const int price = 200 + 100 * rng.below(20);
        // Kind 1 gets city 0 and the others 1 + i % 5. Old price is price + 300, price ranges
        // 200..2100 in steps of 100, and i = 1, 6, 11, 16 and 21 are hot.
        ins.bindAll({i, category, type, kind == 1 ? 0 : 1 + (i % 5),
                     u("%1%2").arg(u(area.subject), u(kinds[kind])), QString::number(price),
                     QString::number(price + 300), u("%1，名师授课，覆盖全部考点。").arg(u(area.exam)),
                     i % 5 == 1 ? 1 : 0, stamp(kBase.addDays(-i))});
        ins.exec();
    }
}

} // namespace

int addOlderArticles(Db &db, int count)
{
    Transaction tx(db);
    // COALESCE makes an empty table start at id 1. New articles are dated by id, so they are older
    // than every existing one.
    Stmt last(db.handle(), "SELECT COALESCE(MAX(id), 0) FROM articles");
    last.step();
    const int first = int(last.integer(0)) + 1;
    addNews(db, first, count, false);
    tx.commit();
    // The total is counted after the commit, so it includes the appended articles.
    Stmt total(db.handle(), "SELECT COUNT(*) FROM articles");
    total.step();
    return int(total.integer(0));
}

// Order matters: course extras refer to ids made by `seedClasses`, and `keepPaperFigures` runs
// once the papers exist. The flag is written in the same transaction, so it is committed only
// together with the rest of the content.
void seedDatabase(Db &db)
{
    Transaction tx(db);
    seedUsers(db);
    seedNews(db);
    seedClasses(db);
    seedCourseExtras(db);
    seedPapers(db);
    keepPaperFigures(db);
    seedStore(db);
    db.exec("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
    tx.commit();
}

} // namespace jr::server
