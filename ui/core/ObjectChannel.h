#pragma once

#include <QVariant>
#include <functional>

class QObject;

namespace jr {

// One block per object: the owner hands the object a block with receiveObject(),
// the object later calls it with sendObject(). The block is dropped when the
// object is destroyed. Main thread only.
class ObjectChannel {
public:
    using Block = std::function<void(const QVariant &)>;
    // Replaces any earlier block; an empty block removes it.
    static void receiveObject(QObject *receiver, Block block);
    // Calls the receiver's block, if any.
    static void sendObject(QObject *receiver, const QVariant &object = {});
    static bool hasBlock(QObject *receiver);
};

} // namespace jr
