/*
 * Builds a red screen holding a column of thirty flat buttons in a table view 260 pixels wide,
 * each tap building and pushing another screen of the same kind. A row's index decides whether the
 * pushed screen hides the bottom bar. m_rows keeps the buttons in row order.
 */
#include "settings/screens/AboutViewController.h"

#include "platform/widgets/NavigationController.h"
#include "settings/screens/JRTableView.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

void AboutViewController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    setPalette(pal);
    auto *table = new QWidget;
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // Rows 0 to 29; the one-pixel spacing between 44-pixel cells shows the red background as a
    // divider.
    for (int row = 0; row < 30; ++row) {
        auto *cell = new QPushButton(QStringLiteral("Cell %1").arg(row), table);
        cell->setFlat(true);
        cell->setFixedHeight(44);
        cell->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 15px; background: white; border: none; }"
                                           "QPushButton:pressed { background: #d9d9d9; }"));
        connect(cell, &QPushButton::clicked, this, [this, row] { rowSelected(row); });
        column->addWidget(cell);
        m_rows.append(cell);
    }
    auto *view = makeTableView(this, table);
    view->setFixedWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 0, Qt::AlignLeft);
}

void AboutViewController::rowSelected(int row)
{
    auto *next = new AboutViewController;
    // Odd rows, for instance row 3, hide the bottom bar on the pushed screen; even rows keep it.
    next->setHidesBottomBarWhenPushed(row % 2 == 1);
    if (auto *nav = navigationController())
        nav->pushViewController(next, true);
    else
        delete next;
}
