#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The city picker's data: the hot cities under "热" first, then the sections of
// the bundled city list by sorted key.
class JRCityList {
public:
    static QStringList hotCities();
    // The bundled list (":/data/citydict.plist") unless another file is given.
    static JRCityList load(const QString &file = QStringLiteral(":/data/citydict.plist"));

    QStringList keys;
    QHash<QString, QStringList> cities;
};
