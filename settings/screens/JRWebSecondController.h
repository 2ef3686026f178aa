#pragma once

#include "settings/screens/JRWebPage.h"

// A remote web page under the bar; the caller sets the title and `website`.
class JRWebSecondController : public JRWebPage {
    Q_OBJECT
public:
    using JRWebPage::JRWebPage;
    QString website() const { return address().toString(); }
    void setWebsite(const QString &website) { setAddress(QUrl(website)); }
};
