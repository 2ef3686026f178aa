#pragma once

#include <QtGlobal>

namespace jr::server {
class Db;
// Course content beyond the base seed: packages of one, five and no classes, a class
// whose first lesson has expired, the demo account's learning record and class comments.
void seedCourseExtras(Db &db);

// What the control's "seed" call adds, for lists of any length: `openClasses` more open
// classes at the end of subject `subject` (published before every other one), and
// `classes` more classes in new packages of `perPackage` each, two lessons a class.
// Returns false when the subject is unknown.
struct MoreClasses {
    int openClasses = 0;
    qint64 subject = 1;
    int classes = 0;
    int perPackage = 6;
};
bool seedMoreClasses(Db &db, const MoreClasses &more);
} // namespace jr::server
