/*
 * Exposes the PDF viewer module through one function-local lazy loader, so every accessor shares
 * the same load attempt, result and error.
 */
#include "settings/screens/JRPdfModule.h"

#include "platform/core/LateModule.h"

namespace jr::pdf {

namespace {
jr::LateModule<JRPdfModule> &late()
{
    static jr::LateModule<JRPdfModule> m(JR_PDF_MODULE_FILE, "JR_PDF_MODULE"); // main thread only
    return m;
}
} // namespace

JRPdfModule *module()
{
    return late().get();
}

bool isLoaded()
{
    return late().isLoaded();
}

QString loadError()
{
    return late().error();
}

} // namespace jr::pdf
