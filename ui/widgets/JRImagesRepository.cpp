/*
 * Hands out one process-wide repository whose fixed placeholder images are each read on first
 * request, then returned from their field; the numbered content image is read on every call.
 */
#include "ui/widgets/JRImagesRepository.h"

#include "platform/widgets/ImageNamed.h"

JRImagesRepository &JRImagesRepository::sharedInstance()
{
    static JRImagesRepository repository; // thread-safe one-time construction
    return repository;
}

namespace {
QImage &lazy(QImage &slot, const char *name)
{
    // A null slot counts as not loaded, so a name that yields no image is looked up again on the
    // next call.
    if (slot.isNull())
        slot = jr::imageNamed(QString::fromUtf8(name));
    return slot;
}
} // namespace

QImage JRImagesRepository::AvatarMenuImage() { return lazy(m_avatar, "user_a"); }
QImage JRImagesRepository::consultingMenuImage() { return lazy(m_consulting, "consulting_a"); }
QImage JRImagesRepository::defaultMenuImage() { return lazy(m_default, "openClassBG_a.png"); }
QImage JRImagesRepository::consultingFocusDefaultImage() { return lazy(m_focus, "consutingFocusDefaultImage.jpg"); }

QImage JRImagesRepository::defaultLearnUtinImage(const QVariant &value)
{
    return jr::imageNamed(QStringLiteral("Content%1.jpg").arg(value.toString()));
}
