#pragma once

#include <QString>

namespace jr {

// The user's profile, caches and logs are theirs alone: folders 0700, files 0600.
namespace PrivateFiles {

// Creates dir (and parents) and closes the last level to other users.
bool makeDir(const QString &dir);
// Creates path empty when missing, and closes it to other users either way.
bool makeFile(const QString &path);
// Closes an existing file to other users.
bool restrict(const QString &path);

} // namespace PrivateFiles
} // namespace jr
