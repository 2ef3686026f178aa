#pragma once

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QtTest/QtTest>
#include <QWidget>

namespace jr::test {

// Types text into field as a user would: Latin letters as key presses, Chinese as
// an input method commits it.
inline void typeText(QWidget *field, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClicks(field, QString(ch));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(field, &commit);
        }
    }
}

} // namespace jr::test
