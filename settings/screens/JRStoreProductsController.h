#pragma once

#include "ui/widgets/JRBaseController.h"

#include <QAbstractButton>

class QLabel;
class QScrollArea;

// The store's product model; the lists show fixed samples and never make one.
class JRStoreProductsItem {};

// A product row: picture, name, two-line description and the price line with
// the current price and the struck-through former price.
class JRStoreProductsCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRStoreProductsCell(QWidget *parent = nullptr);
    // Fills the row with the sample product; the item is not read.
    void updateCellWithProductsItem(const JRStoreProductsItem *item);

    QLabel *productsImageView() const { return m_image; }
    QLabel *productsNameLabe() const { return m_name; }
    QLabel *profileLable() const { return m_profile; }
    QLabel *piceLable() const { return m_price; }
    // The price line last built (rich text).
    QString picUtil() const { return m_picUtil; }

    QSize sizeHint() const override { return {320, 105}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_image;
    QLabel *m_name;
    QLabel *m_profile;
    QLabel *m_price;
    QString m_picUtil;
};

// One page of the store menu: ten sample products of one kind (0 packages,
// 1 face-to-face classes, 2 teaching materials); a row opens the product details.
class JRStoreProductsController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRStoreProductsController(QWidget *parent = nullptr);

    int productsType() const { return m_productsType; }
    void setProductsType(int type) { m_productsType = type; }
    QList<JRStoreProductsCell *> rows() const { return m_rows; }
    void rowSelected(int row);

protected:
    void viewDidLoad() override;

private:
    int m_productsType = 0;
    QScrollArea *m_productslist = nullptr;
    QList<JRStoreProductsCell *> m_rows;
};
