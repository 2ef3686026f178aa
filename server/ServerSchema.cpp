/*
 * Builds and maintains the server's SQLite schema and handles password storage. createSchema runs
 * one script of CREATE IF NOT EXISTS statements and adds the failures column to older codes
 * tables. It then refills paper_figures through keepPaperFigures, which precomputes each paper's
 * question count and total score from its questions. needsSeed reports whether the meta table
 * lacks its 'seeded' marker, and hashPassword and verifyPassword derive PBKDF2-HMAC-SHA256 keys
 * from a random 16-byte salt and compare them in constant time.
 */
#include "server/ServerSchema.h"

#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace jr::server {

void createSchema(Db &db)
{
    // Every statement is CREATE IF NOT EXISTS, so rerunning on an existing database keeps its
    // tables and rows; by the same token a column added here never reaches a table that already
    // exists, which the ALTER below covers. sqlite3_exec runs the whole script one statement at a
    // time. NOCASE on username makes its UNIQUE check and its comparisons ignore ASCII case, so
    // two names that differ only in case cannot both be stored.
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password TEXT NOT NULL,
  mobile TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  nickname TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT '',
  cidtype TEXT NOT NULL DEFAULT '',
  cidnum TEXT NOT NULL DEFAULT '',
  birthday TEXT NOT NULL DEFAULT '',
  fixphone TEXT NOT NULL DEFAULT '',
  postcode TEXT NOT NULL DEFAULT '',
  mailaddress TEXT NOT NULL DEFAULT '',
  qqnum TEXT NOT NULL DEFAULT '',
  msnnum TEXT NOT NULL DEFAULT '',
  signature TEXT NOT NULL DEFAULT '',
  avatar_version INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS users_mobile ON users(mobile);
CREATE INDEX IF NOT EXISTS users_email ON users(email);
CREATE TABLE IF NOT EXISTS codes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key TEXT NOT NULL,
  purpose TEXT NOT NULL,
  code TEXT NOT NULL,
  created INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0,
  failures INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS codes_key ON codes(key, purpose);
CREATE TABLE IF NOT EXISTS articles (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL, pubdate TEXT NOT NULL, image TEXT NOT NULL, hotimage TEXT NOT NULL,
  pdfurl TEXT NOT NULL, hits INTEGER NOT NULL, content TEXT NOT NULL, description TEXT NOT NULL,
  sharecontent TEXT NOT NULL, focus INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS articles_pub ON articles(pubdate DESC, id DESC);
CREATE TABLE IF NOT EXISTS article_comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  info_id INTEGER NOT NULL, user_id INTEGER, username TEXT NOT NULL, content TEXT NOT NULL,
  created TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS article_comments_info ON article_comments(info_id, created DESC);
CREATE TABLE IF NOT EXISTS subjects (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS open_classes (
  id INTEGER PRIMARY KEY, subject_id INTEGER NOT NULL, name TEXT NOT NULL,
  description TEXT NOT NULL, content TEXT NOT NULL, publish_date TEXT NOT NULL,
  hours TEXT NOT NULL, is_free TEXT NOT NULL, video_id TEXT NOT NULL, hits INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS packages (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, validate_date TEXT NOT NULL, org_code TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS classes (
  id INTEGER PRIMARY KEY, package_id INTEGER NOT NULL, name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS courses (
  id INTEGER PRIMARY KEY, class_id INTEGER NOT NULL, package_id INTEGER NOT NULL,
  ord INTEGER NOT NULL, name TEXT NOT NULL, content TEXT NOT NULL, lecturer TEXT NOT NULL,
  hours TEXT NOT NULL, video_id TEXT NOT NULL, expired INTEGER NOT NULL DEFAULT 0
);
-- The classes of a package, the lessons of a class and a subject's open classes are
-- read by those on every list.
CREATE INDEX IF NOT EXISTS classes_package ON classes(package_id, id);
CREATE INDEX IF NOT EXISTS courses_class ON courses(class_id, ord);
CREATE INDEX IF NOT EXISTS open_classes_subject ON open_classes(subject_id, publish_date);
CREATE TABLE IF NOT EXISTS study_records (
  user_id INTEGER NOT NULL, course_id INTEGER NOT NULL, study_date TEXT NOT NULL,
  PRIMARY KEY (user_id, course_id)
);
CREATE TABLE IF NOT EXISTS course_comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  course_id TEXT NOT NULL, package_id TEXT NOT NULL, user_id INTEGER, username TEXT NOT NULL,
  content TEXT NOT NULL, created TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS course_comments_key ON course_comments(course_id, package_id, created DESC);
CREATE TABLE IF NOT EXISTS paper_products (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS papers (
  id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL, name TEXT NOT NULL, category TEXT NOT NULL,
  time_set INTEGER NOT NULL, created TEXT NOT NULL, publisher TEXT NOT NULL, difficulty INTEGER NOT NULL,
  single_score REAL NOT NULL, multi_score REAL NOT NULL, judge_score REAL NOT NULL,
  indefinite_score REAL NOT NULL, case_score REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS questions (
  id INTEGER PRIMARY KEY, paper_id INTEGER NOT NULL, parent_id INTEGER, kind TEXT NOT NULL,
  ord INTEGER NOT NULL, main TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS questions_paper ON questions(paper_id, ord);
CREATE INDEX IF NOT EXISTS questions_parent ON questions(parent_id, ord);
-- What a paper list shows of each paper's questions, kept (see keepPaperFigures).
CREATE TABLE IF NOT EXISTS paper_figures (
  paper_id INTEGER PRIMARY KEY, question_count INTEGER NOT NULL, total_score REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS options (
  id INTEGER PRIMARY KEY, question_id INTEGER NOT NULL, ord INTEGER NOT NULL, code TEXT NOT NULL,
  content TEXT NOT NULL, comment TEXT NOT NULL, correct INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS options_question ON options(question_id, ord);
CREATE TABLE IF NOT EXISTS submissions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL, paper_id INTEGER NOT NULL, product_id TEXT NOT NULL,
  product_type TEXT NOT NULL, sheet TEXT NOT NULL, score TEXT NOT NULL, submitted TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS submissions_user ON submissions(user_id, paper_id, id DESC);
CREATE TABLE IF NOT EXISTS error_questions (
  user_id INTEGER NOT NULL, product_id TEXT NOT NULL, product_type TEXT NOT NULL,
  question_id INTEGER NOT NULL, selection TEXT NOT NULL, right_answer TEXT NOT NULL,
  error_date TEXT NOT NULL, times INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (user_id, product_id, product_type, question_id)
);
CREATE TABLE IF NOT EXISTS course_answers (
  id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, course_id TEXT NOT NULL,
  answer TEXT NOT NULL, created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS store_products (
  id INTEGER PRIMARY KEY, category_id INTEGER NOT NULL, type_id INTEGER NOT NULL,
  city_id INTEGER NOT NULL, name TEXT NOT NULL, price TEXT NOT NULL, old_price TEXT NOT NULL,
  description TEXT NOT NULL, hot INTEGER NOT NULL, created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS product_comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT, product_id TEXT NOT NULL, type TEXT NOT NULL,
  user_id INTEGER, username TEXT NOT NULL, content TEXT NOT NULL, created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS suggestions (
  id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL, link_type TEXT NOT NULL,
  link_method TEXT NOT NULL, content TEXT NOT NULL, created TEXT NOT NULL
);
)SQL");
    // Data folders from before the miss counter existed.
    try {
        // On a fresh database the CREATE above already made this column, so the ALTER throws and
        // the catch ignores it.
        db.exec("ALTER TABLE codes ADD COLUMN failures INTEGER NOT NULL DEFAULT 0");
    } catch (const DbError &) {
        // the column is there already
    }
    // Data folders seeded before the figures were kept.
    keepPaperFigures(db);
}

// Recomputes every row: the table is emptied, then one row is written per paper. The count takes
// only top-level questions (parent_id NULL), so a Case counts once and its parts not at all. The
// score skips Case rows, gives each part case_score and gives every other question its kind's
// score. Example: two Single at 2 points plus one Case with three parts and case_score 5 give
// count 3 and total 2+2+3*5 = 19. TOTAL yields 0.0 for a paper with no questions, so total_score
// is never NULL.
void keepPaperFigures(Db &db)
{
    // A question counts by its kind, a case by its parts; the case itself neither
    // counts nor scores.
    db.exec(R"SQL(
DELETE FROM paper_figures;
INSERT INTO paper_figures (paper_id, question_count, total_score)
SELECT pa.id,
  (SELECT COUNT(*) FROM questions q WHERE q.paper_id = pa.id AND q.parent_id IS NULL),
  (SELECT TOTAL(CASE WHEN IFNULL(q.parent_id, 0) <> 0 THEN pa.case_score
     WHEN q.kind = 'Single' THEN pa.single_score WHEN q.kind = 'Multi' THEN pa.multi_score
     WHEN q.kind = 'Judge' THEN pa.judge_score WHEN q.kind = 'Indefinite' THEN pa.indefinite_score ELSE 0 END)
   FROM questions q WHERE q.paper_id = pa.id AND q.kind <> 'Case')
FROM papers pa;
)SQL");
}

bool needsSeed(Db &db)
{
    // Only the presence of a 'seeded' row in meta matters, not its value; the statement is
    // finalized when q goes out of scope.
    Stmt q(db.handle(), "SELECT value FROM meta WHERE key = 'seeded'");
    return !q.step();
}

namespace {
// The count is not written into the stored "salt$hash" text, so changing it makes every existing
// hash fail verifyPassword.
constexpr int kIterations = 4000;

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt)
{
    // 32 bytes, the SHA-256 output length; hex-encoded it is 64 characters.
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                      kIterations, EVP_sha256(), int(out.size()),
                      reinterpret_cast<unsigned char *>(out.data()));
    return out;
}
} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size()));
    // The stored text is 32 hex digits of salt, then '$', then 64 hex digits of key, 97 characters
    // in all; hex is ASCII, so Latin-1 holds it exactly.
    return QString::fromLatin1(salt.toHex() + '$' + pbkdf2(password.toUtf8(), salt).toHex());
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const int sep = stored.indexOf(u'$');
    // -1 means no separator and 0 means an empty salt; both are rejected before any hashing.
    if (sep <= 0)
        return false;
    // Salt and key are read back from the hex halves on either side of the first '$'.
    const QByteArray salt = QByteArray::fromHex(stored.left(sep).toLatin1());
    const QByteArray want = QByteArray::fromHex(stored.mid(sep + 1).toLatin1());
    const QByteArray got = pbkdf2(password.toUtf8(), salt);
    // A truncated or malformed stored key has a different length and fails here, which also keeps
    // the loop below within want.
    if (got.size() != want.size())
        return false;
    unsigned char diff = 0;
    // Every byte is compared and the differences are ORed together, so the time taken does not
    // depend on where the first mismatch lies.
    for (int i = 0; i < got.size(); ++i)
        diff |= static_cast<unsigned char>(got[i] ^ want[i]);
    return diff == 0;
}

} // namespace jr::server
