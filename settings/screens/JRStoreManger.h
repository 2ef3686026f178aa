#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace jr {
class ViewController;
}

// The store's three product kinds as pages of the store menu: "套餐" (0),
// "面受" (1) and "教辅" (2), each a product list of its kind.
class JRStoreManger {
public:
    struct Entry {
        QString title;
        int productsType = 0;
        std::function<jr::ViewController *()> controllerClass;
        QVariantList dataSourceArray;
    };

    static JRStoreManger &sharedInstance();
    const QList<Entry> &controlleres() const { return m_entries; }

    void clearLearnningInfoData() { m_entries[0].dataSourceArray.clear(); }
    int learnningInfoCount() const { return int(m_entries[0].dataSourceArray.size()); }

private:
    JRStoreManger();
    void setup();
    QList<Entry> m_entries;
};
