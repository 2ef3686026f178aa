#pragma once

#include <QImage>
#include <QVariant>

// The shared placeholder images of list cells and banners, loaded on first use
// and kept for the life of the process. Main thread only (sharedInstance() itself
// may be called from any thread).
class JRImagesRepository {
public:
    static JRImagesRepository &sharedInstance();

    QImage AvatarMenuImage();             // "user_a"
    QImage consultingMenuImage();         // "consulting_a"
    QImage defaultMenuImage();            // "openClassBG_a.png"
    QImage consultingFocusDefaultImage(); // "consutingFocusDefaultImage.jpg"

    // "Content<value>.jpg", looked up afresh on every call; null when there is none.
    QImage defaultLearnUtinImage(const QVariant &value);

    JRImagesRepository() = default;

private:
    QImage m_avatar, m_consulting, m_default, m_focus;
};
