/*
 * Tracks the next page and the single awaited ask number; each ask draws a fresh number from
 * m_asks, so a reply counts only while its number is still the awaited one and its owner is still
 * the list's owner.
 */
#include "ui/core/ListPaging.h"

namespace jr {

void ListPaging::setOwner(const QString &owner)
{
    if (owner == m_owner)
        return;
    m_owner = owner;
    startOver();
}

ListPaging::Ticket ListPaging::ask(quint32 page)
{
    if (page > 1 && isAwaiting())
        return {};
    m_awaited = ++m_asks;
    return {m_awaited, page, m_owner};
}

bool ListPaging::isCurrent(const Ticket &ticket) const
{
    return ticket.ask != 0 && ticket.ask == m_awaited && ticket.owner == m_owner;
}

void ListPaging::landed(const Ticket &ticket, bool arrived)
{
    if (!isCurrent(ticket))
        return;
    m_awaited = 0;
    // A failed reply leaves m_next unchanged, so the next ask is for the same page again.
    if (arrived)
        m_next = ticket.page + 1;
}

void ListPaging::drop()
{
    m_awaited = 0;
}

void ListPaging::startOver()
{
    drop();
    m_next = 1;
}

} // namespace jr
