/*
 * Holds the store menu's three entries in one instance made on first use. Each entry's factory
 * makes a new products list, and its position in the list equals its productsType.
 */
#include "settings/screens/JRStoreManger.h"

#include "settings/screens/JRStoreProductsController.h"

JRStoreManger &JRStoreManger::sharedInstance()
{
    static JRStoreManger manager;
    return manager;
}

JRStoreManger::JRStoreManger() { setup(); }

void JRStoreManger::setup()
{
    // One factory serves all three entries and makes a fresh controller per call; the menu sets
    // the type on it afterwards.
    const auto products = [] { return static_cast<jr::ViewController *>(new JRStoreProductsController); };
    m_entries = {Entry{QString::fromUtf8("套餐"), 0, products, {}}, Entry{QString::fromUtf8("面受"), 1, products, {}},
                 Entry{QString::fromUtf8("教辅"), 2, products, {}}};
}
