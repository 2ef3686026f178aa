#pragma once

#include <QString>

namespace jr::PrivateDatabase {

// A database file of the app's, for a QSQLITE connection. SQLite names a file by its
// whole path, turning every link on the way into what it points at, and opens what
// it keeps beside the file (its journal, log and shared memory) by that path later.
// Named this way, each of those files is opened in its folder as opened level by level
// (PrivateFiles::openFolder), and held as long as the file is: a link planted in the
// folder's path, as the file or as one kept beside it, is never followed, and opening
// fails instead. The folder must be there (PrivateFiles::makeDir).
QString name(const QString &path);
// The connection's options with what such a name needs.
QString connectOptions(const QString &options);
// The file's path back from a name given by name().
QString pathOf(const QString &name);

} // namespace jr::PrivateDatabase
