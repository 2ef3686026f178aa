/*
 * Builds the city picker's sections from a property list read through jr::plist. A fixed hot-city
 * section keyed "热" always comes first, followed by the file's top-level keys in sorted order,
 * each mapped to its list of names.
 */
#include "settings/core/JRCityList.h"

#include "settings/core/PropertyList.h"

#include <QVariantMap>

QStringList JRCityList::hotCities()
{
    // Eleven fixed names in this order; load files them under "热" whatever the file holds.
    return {QString::fromUtf8("广州"), QString::fromUtf8("北京"), QString::fromUtf8("天津"), QString::fromUtf8("西安"),
            QString::fromUtf8("重庆"), QString::fromUtf8("沈阳"), QString::fromUtf8("青岛"), QString::fromUtf8("济南"),
            QString::fromUtf8("深圳"), QString::fromUtf8("长沙"), QString::fromUtf8("无锡")};
}

JRCityList JRCityList::load(const QString &file)
{
    JRCityList list;
    const QString hot = QString::fromUtf8("热");
    const QVariant root = jr::plist::readFile(file);
    list.keys.append(hot);
    // Without the file there is nothing to hold the hot cities either: one empty section.
    if (root.typeId() != QMetaType::QVariantMap)
        return list;
    const QVariantMap map = root.toMap();
    QStringList fileKeys = map.keys();
    // The keys are sorted by UTF-16 code units, so file keys {"B","A"} give keys ["热","A","B"]; a
    // key whose value is not a list gets an empty name list.
    std::sort(fileKeys.begin(), fileKeys.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    for (const QString &key : fileKeys) {
        QStringList names;
        for (const QVariant &v : map.value(key).toList())
            names.append(v.toString());
        list.cities.insert(key, names);
    }
    list.keys.append(fileKeys);
    list.cities.insert(hot, hotCities());
    return list;
}
