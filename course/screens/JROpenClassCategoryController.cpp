/*
 * Shows the category names in the side list with the selected one marked, and turns a chosen row
 * into a call to the tab screen plus a move of the mark.
 */
#include "course/screens/JROpenClassCategoryController.h"

JROpenClassCategoryController::JROpenClassCategoryController(QWidget *parent)
    : JRCourseSideList(QString::fromUtf8("公开课分类"), 0, 50, parent, QStringLiteral("left-list-bj"))
{
    onRowChosen = [this](int row) { chooseRow(row); };
}

void JROpenClassCategoryController::reloadData()
{
    QStringList names;
    int marked = -1;
    for (int i = 0; i < m_category.size(); ++i) {
        names << m_category.at(i)->SubjectName();
        if (m_category.at(i)->isSelected())
            marked = i;
    }
    setRows(names, marked);
}

void JROpenClassCategoryController::chooseRow(int row)
{
    if (row < 0 || row >= m_category.size())
        return;
    // The tab screen hears every choice, even the row already marked; only the mark stays put
    // then.
    if (categoryCurrentRow)
        categoryCurrentRow(row);
    if (row == m_preSelectIndex)
        return;
    m_category.at(row)->setIsSelected(true);
    // The mark index starts at 0, so the first choice of another row clears row 0's flag.
    if (m_preSelectIndex >= 0 && m_preSelectIndex < m_category.size())
        m_category.at(m_preSelectIndex)->setIsSelected(false);
    m_preSelectIndex = row;
    reloadData();
}
