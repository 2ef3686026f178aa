#include "exam/screens/JRPaperHandOver.h"

#include "exam/screens/JRPaperEntryController.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"

namespace JRPaperHandOverHooks {
namespace {
JRPaperHandOverHook &slot()
{
    static JRPaperHandOverHook h;
    return h;
}
} // namespace

void setHook(JRPaperHandOverHook hook) { slot() = std::move(hook); }
const JRPaperHandOverHook &hook() { return slot(); }

void open(const JRPaperHandOver &handOver)
{
    if (slot()) {
        slot()(handOver);
        return;
    }
    auto *entry = new JRPaperEntryController(handOver);
    if (handOver.navigation)
        handOver.navigation->pushViewController(entry, true);
    else if (!JRAppContext::pushOnOuterStack(entry, true))
        delete entry;
}
} // namespace JRPaperHandOverHooks
