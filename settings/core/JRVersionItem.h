#pragma once

#include <QJsonObject>
#include <QString>

// The version record of the version check's reply. Description arrives in the
// server's URL-safe Base64 and is kept decoded; "@" in it stands for a line break.
class JRVersionItem {
public:
    JRVersionItem() = default;
    explicit JRVersionItem(const QJsonObject &dict);

    QString VersionId;
    QString VersionNum;
    QString ClientType;
    QString IsUpdate;
    QString LoadUrl;
    QString Description;

    // The description as an alert shows it: every "@" a line break.
    QString displayDescription() const;
    // An http or https LoadUrl as given; any other text reduced to what follows
    // its last "://" with "http://" in front.
    static QString updateAddress(const QString &loadUrl);
};
