#include "settings/screens/JRSettingsAlerts.h"

#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "settings/core/JRVersion.h"

#include <memory>

namespace JRSettingsAlerts {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    JRVersion::setPresenter([](const JRVersionAlert &alert, std::function<void(int)> done) {
        // No cancel button: the buttons count from 0 in the order given.
        auto answered = std::make_shared<bool>(false);
        auto *view = new jr::AlertView(alert.title, alert.message, QString(), alert.buttons,
                                       [done, answered](jr::AlertView *, int index) {
                                           *answered = true;
                                           done(index);
                                       });
        view->setObjectName(QStringLiteral("versionAlert"));
        // "取消", wherever it stands, is the safe answer.
        view->setCancelButtonIndex(int(alert.buttons.indexOf(QString::fromUtf8("取消"))));
        // Closed without a button (the app tore it down): the checker may show the next one.
        QObject::connect(view, &jr::ModalCover::dismissed, view, [done, answered] {
            if (!*answered) {
                *answered = true;
                done(-1);
            }
        });
        view->show();
    });
}

void tellWhenSettingsAreSetAside()
{
    jr::UserDefaults::setSetAsideNotice([] {
        auto *alert = new jr::AlertView(QStringLiteral("提 示"), kSettingsSetAsideText, QStringLiteral("确定"));
        alert->show();
    });
}

} // namespace JRSettingsAlerts
