// A plugin of the app's kind that is not the network module, for JR_NETWORK_MODULE to
// name by mistake.
#include <QObject>
#include <QtPlugin>

class OtherModule : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.jrapp.tests.OtherModule/1.0")
};

#include "other_module.moc"
