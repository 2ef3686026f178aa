#pragma once

// What the video screen tests share: a quick scripted engine, a peek into the
// stand-in's database and a class of lessons.
#include "tests/support/TestServer.h"
#include "tests/video_core/ScriptedBackend.h"
#include "course/core/JRCourseManger.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// The scripted engine taking on what it is asked at once, like a quick real one.
class PromptBackend : public ScriptedBackend {
public:
    void setSource(const QUrl &url) override
    {
        ScriptedBackend::setSource(url);
        if (!url.isEmpty()) {
            emitStatus(Status::Loaded);
            emitDuration(120000);
        }
    }
    void play() override { ScriptedBackend::play(); if (!holdStates) emitState(State::Playing); }
    void pause() override { ScriptedBackend::pause(); if (!holdStates) emitState(State::Paused); }
    // A slow engine: asked to play or pause, it changes state only when the test says.
    bool holdStates = false;
    void stop() override { ScriptedBackend::stop(); emitState(State::Stopped); }
};

inline QVariant dbValue(const jr::test::TestServer &server, const QString &sql)
{
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(server.dataDir() + QStringLiteral("/jrserver.sqlite"));
        if (db.open()) {
            QSqlQuery q(sql, db);
            if (q.next())
                v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return v;
}

inline JRCourseMangerPtr lessonsOfClass(int count, const QString &videoId)
{
    auto manager = std::make_shared<JRCourseManger>();
    manager->setClassName(QStringLiteral("证券基础 精讲班"));
    QList<JRCourseItemPtr> lessons;
    for (int i = 0; i < count; ++i) {
        auto lesson = std::make_shared<JRCourseItem>();
        lesson->setCourseId(QString::number(9001 + i));
        lesson->setCourseName(QStringLiteral("第%1讲").arg(i + 1));
        lesson->setPackageId(QStringLiteral("3"));
        lesson->setClassId(QStringLiteral("7"));
        lesson->setOrgCode(QStringLiteral("org"));
        lesson->setCCVideoId(videoId);
        lesson->setIsStudy(i == 0 ? QStringLiteral("2") : QStringLiteral("0"));
        lesson->setIsExpired(i == 2 ? QStringLiteral("0") : QStringLiteral("1"));
        lesson->setContent(QString::fromLatin1(QStringLiteral("第%1讲的介绍").arg(i + 1).toUtf8().toBase64()));
        lessons << lesson;
    }
    manager->appendInfoListWithArray(lessons);
    return manager;
}
