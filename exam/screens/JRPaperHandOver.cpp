/*
 * Keeps one process-wide hand-over hook in a function-local static; open runs it when set and
 * otherwise does nothing.
 */
#include "exam/screens/JRPaperHandOver.h"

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
    if (slot())
        slot()(handOver);
}
} // namespace JRPaperHandOverHooks
