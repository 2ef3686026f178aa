#include "app/WireExam.h"

#include "exam/screens/JRPaperEntryController.h"
#include "exam/screens/JRPaperHandOver.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"

void wireExam()
{
    // Until the answering screens take the hand-over, an opened paper lands on the
    // entry screen that names what was handed over.
    JRPaperHandOverHooks::setHook([](const JRPaperHandOver &handOver) {
        auto *entry = new JRPaperEntryController(handOver);
        if (handOver.navigation)
            handOver.navigation->pushViewController(entry, true);
        else if (!JRAppContext::pushOnOuterStack(entry, true))
            delete entry;
    });
}
