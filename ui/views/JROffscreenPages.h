#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the pages of a pager that lie wholly outside its viewport hidden, so Tab,
// the accessibility tree and the mouse reach only what is on screen. A page comes
// back as soon as any part of it slides into view; a page its owner hid stays
// hidden. Watches the content view and its pages for moves, resizes and new pages;
// Qt reports no moves of hidden widgets, so an owner that places a held page where
// the content does not move calls update().
class JROffscreenPages : public QObject {
public:
    // content is a child of viewport; its direct children are the pages.
    JROffscreenPages(QWidget *viewport, QWidget *content);

    // Brings every page up to date now (also done on each watched change).
    void update();

    // While paused nothing is shown or hidden: an owner that moves its pages and its
    // content in steps would otherwise hide a page, and its focus, in between. Resuming
    // brings every page up to date.
    void setPaused(bool paused);

    // Shows every page the helper holds and stops holding any (before it is deleted).
    void release();

    // Whether the helper holds page hidden because it is off screen.
    static bool isHeldOffscreen(const QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *child);
    void scheduleUpdate();

    QPointer<QWidget> m_viewport;
    QPointer<QWidget> m_content;
    bool m_updating = false;
    bool m_scheduled = false;
    bool m_paused = false;
};
