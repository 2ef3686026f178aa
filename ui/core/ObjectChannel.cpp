/*
 * Keeps one process-wide table from each receiver object to its block and to a connection on the
 * object's destroyed signal. receiveObject adds, replaces or removes an entry, and sendObject
 * looks the entry up and calls a copy of the block.
 */
#include "ui/core/ObjectChannel.h"

#include <QHash>
#include <QObject>

namespace jr {
namespace {
struct Slot {
    ObjectChannel::Block block;
    QMetaObject::Connection watch;
};
QHash<QObject *, Slot> &slots_()
{
    static QHash<QObject *, Slot> table;
    return table;
}
}

void ObjectChannel::receiveObject(QObject *receiver, Block block)
{
    if (!receiver)
        return;
    auto &table = slots_();
    auto it = table.find(receiver);
    if (!block) {
        if (it != table.end()) {
            // Disconnecting the watch keeps it from firing after the entry is gone, so a block
            // added later is not removed by it.
            QObject::disconnect(it->watch);
            table.erase(it);
        }
        return;
    }
    if (it != table.end()) {
        it->block = std::move(block);
        return;
    }
    Slot slot;
    slot.block = std::move(block);
    // The lambda uses the pointer only as a table key and never dereferences the dying object; a
    // replaced block keeps this first connection.
    slot.watch = QObject::connect(receiver, &QObject::destroyed, [receiver] { slots_().remove(receiver); });
    table.insert(receiver, std::move(slot));
}

void ObjectChannel::sendObject(QObject *receiver, const QVariant &object)
{
    const auto it = slots_().constFind(receiver);
    if (it == slots_().constEnd())
        return;
    // A copy: the block may replace or remove itself while it runs.
    const Block block = it->block;
    block(object);
}

bool ObjectChannel::hasBlock(QObject *receiver)
{
    return slots_().contains(receiver);
}

} // namespace jr
