#pragma once

#include "settings/screens/JRPushedScreen.h"

class QAbstractButton;

// A demonstration table of thirty rows; a row pushes another such table, odd
// rows hiding the tab bar. No screen of the app opens it.
class AboutViewController : public JRPushedScreen {
    Q_OBJECT
public:
    using JRPushedScreen::JRPushedScreen;
    QList<QAbstractButton *> rows() const { return m_rows; }
    void rowSelected(int row);

protected:
    void viewDidLoad() override;

private:
    QList<QAbstractButton *> m_rows;
};
