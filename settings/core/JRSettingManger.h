#pragma once

#include "settings/core/JRVersionItem.h"

#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The settings' requests with the managers' completion convention: nothing on
// success, else {"error": the server's text or the transport error}.
class JRSettingManger {
public:
    // The completion's argument: empty on success.
    using CompleteBlock = std::function<void(const std::optional<QVariantMap> &error)>;

    void existsNewVersionWithVersionNum(const QString &versionNum, CompleteBlock completeBlock);
    // "True" compulsory, anything else (or no record) not.
    bool isUpdate() const;
    bool needUpdate() const { return m_versionItem.has_value(); }
    const std::optional<JRVersionItem> &versionItem() const { return m_versionItem; }

    static void insertSuggestWithLinkType(const QString &linkType, const QString &linkMethod, const QString &userId,
                                          const QString &suggestContent, CompleteBlock completeBlock);

private:
    std::optional<JRVersionItem> m_versionItem;
};
