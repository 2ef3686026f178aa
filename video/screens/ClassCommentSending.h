#pragma once

#include "ui/widgets/JRChangeOutcome.h"

#include <QString>

#include <functional>

namespace jr::video {

// Posts the user's comment on a class (a lesson of `packageId`, or an open class of
// its subject) over the request's HUD `sending`: when it is taken `taken` runs and
// "发表评论成功！" shows, then `reload`; the server's text or "发表评论失败！" when refused. A post whose answer
// was lost is looked for in the class's comments and told as what the server holds;
// while that cannot be told, the same text sent again is looked for first. Once the
// user is no longer on the class (Place::onIt), what is told names it first:
// 《title》发表评论成功！. Told to the user logged in now alone: after a log-out or
// another login its reply says nothing, and is told at that user's next login.
void sendClassComment(const JRHUDManager::Handle &sending, JRChangeOutcome::Place place,
                      const QString &packageId, const QString &courseId, const QString &text,
                      std::function<void()> taken, std::function<void()> reload, const QString &title = {});

} // namespace jr::video
