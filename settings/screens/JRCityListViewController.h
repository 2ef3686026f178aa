#pragma once

#include "settings/core/JRCityList.h"
#include "settings/screens/JRPushedScreen.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The city picker ("选择城市"): the hot cities first, then the bundled list by
// section, with a section index at the right. A tap hands the city's name back
// through the screen's block channel and goes back.
class JRCityListViewController : public JRPushedScreen {
    Q_OBJECT
public:
    explicit JRCityListViewController(QWidget *parent = nullptr);

    void getCityData(const QString &file = QStringLiteral(":/data/citydict.plist"));
    QStringList keys() const { return m_data.keys; }
    QStringList citiesOf(const QString &key) const { return m_data.cities.value(key); }
    QString sectionTitle(int section) const;
    QList<QAbstractButton *> rowsOf(int section) const;
    QList<QAbstractButton *> indexButtons() const { return m_indexButtons; }
    QLabel *sectionHeader(int section) const;
    void scrollToSection(int section);
    void citySelected(const QString &city);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    JRCityList m_data;
    QScrollArea *m_tableView = nullptr;
    QWidget *m_index = nullptr;
    QList<QLabel *> m_headers;
    QList<QList<QAbstractButton *>> m_rows;
    QList<QAbstractButton *> m_indexButtons;
};
