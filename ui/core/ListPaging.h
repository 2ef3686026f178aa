#pragma once

#include <QString>
#include <QtGlobal>

namespace jr {

// The paging of one list: the page it goes on with and which of its asks is awaited.
// Every list loaded page by page asks through one, so that a reply lands only in the
// list it was asked for: a first page, the list emptied or taken over by another
// screen, or another owner (category, lesson, user) makes every earlier ask stale,
// and a stale reply changes nothing. Main thread only.
class ListPaging {
public:
    struct Ticket {
        quint64 ask = 0; // 0: nothing to send
        quint32 page = 0;
        QString owner;
        explicit operator bool() const { return ask != 0; }
    };

    // 1 until a page landed, then the page after the last one that landed.
    quint32 nextPage() const { return m_next; }
    bool isAwaiting() const { return m_awaited != 0; }
    const QString &owner() const { return m_owner; }

    // The list is `owner`'s from now on; another owner than before starts it over.
    void setOwner(const QString &owner);

    // An ask for `page` of the list. Page 1 (or 0) starts the list over: whatever is
    // on its way goes stale. A later page while an ask is awaited gets no ticket:
    // nothing is to be sent, that stretch of the list is on its way already.
    Ticket ask(quint32 page);

    // The ticket's reply is the one awaited, for the owner the list has now.
    bool isCurrent(const Ticket &ticket) const;
    // The awaited reply came: a page that arrived is held and the list goes on after
    // it; a failed one is asked for again. A stale ticket changes nothing.
    void landed(const Ticket &ticket, bool arrived);

    // Nothing is awaited any more: a reply on its way goes stale. The page stays.
    void drop();
    // Dropped, and the list goes on from page 1.
    void startOver();

private:
    QString m_owner;
    quint64 m_asks = 0;
    quint64 m_awaited = 0;
    quint32 m_next = 1;
};

} // namespace jr
