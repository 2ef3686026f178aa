#pragma once

#include "settings/screens/JRPushedScreen.h"
#include "settings/screens/JRWebPage.h"

#include <QAbstractButton>

class QLabel;
class QScrollArea;

// A row of the product details: a text (plain or rich) and an optional arrow.
class JRProductDetailsCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRProductDetailsCell(int height, QWidget *parent = nullptr);
    QLabel *textLabel() const { return m_text; }
    void setArrow(bool on);
    bool hasArrow() const { return m_arrow != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text;
    QLabel *m_arrow = nullptr;
};

// The details of a product of one kind: name, prices, listing date and an empty
// row, and the action row ("我要报名" for a face-to-face class, else "商品详情").
class JRProductDetailsController : public JRPushedScreen {
    Q_OBJECT
public:
    explicit JRProductDetailsController(int productType, QWidget *parent = nullptr);

    int productType() const { return m_productType; }
    // Section 0: rows 0-3; section 1: row 0.
    JRProductDetailsCell *cell(int section, int row) const;
    QString picUtil() const { return m_picUtil; }
    QWidget *headerBand() const { return m_header; }
    void rowSelected();

    static QString titleFor(int productType);
    static QString actionTextFor(int productType);
    static QString priceText();
    static QString listingDateText();

protected:
    void viewDidLoad() override;

private:
    int m_productType;
    QString m_picUtil;
    QScrollArea *m_detailsTableView = nullptr;
    QWidget *m_header = nullptr;
    QList<JRProductDetailsCell *> m_section0;
    JRProductDetailsCell *m_action = nullptr;
};

// The product's document page ("商品详情") under a loading animation that goes
// away once the load has ended, whether the document came or not.
class JRProductDetailsWebController : public JRWebPage {
    Q_OBJECT
public:
    explicit JRProductDetailsWebController(QWidget *parent = nullptr);
    // "store/productDocUrl", else the stand-in's sample document.
    static QUrl documentAddress();

protected:
    void viewDidLoad() override;
};
