#include "platform/core/HeldNotice.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace jr {

void HeldNotice::tell()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // Told before the application is made (a file read that early): one thread
        // so far, and setShow comes after.
        m_pending = true;
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [this] {
            if (m_show)
                m_show();
            else
                m_pending = true;
        },
        Qt::QueuedConnection);
}

void HeldNotice::setShow(std::function<void()> show)
{
    m_show = std::move(show);
    if (m_show && m_pending) {
        m_pending = false;
        m_show();
    }
}

} // namespace jr
