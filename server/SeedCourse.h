#pragma once

namespace jr::server {
class Db;
// Course content beyond the base seed: packages of one, five and no classes, a class
// whose first lesson has expired, the demo account's learning record and class comments.
void seedCourseExtras(Db &db);
} // namespace jr::server
