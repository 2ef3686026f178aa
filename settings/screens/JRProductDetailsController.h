#pragma once

#include "settings/screens/JRPushedScreen.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>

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

// The product's document page ("商品详情"): the PDF document read from its address
// and shown page under page at the page's width, under a loading animation that goes
// away once the load has ended, whether the document came or not.
class JRProductDetailsWebController : public JRPushedScreen {
    Q_OBJECT
public:
    // A document larger than this is not read.
    static constexpr qint64 kMaxDocumentBytes = 64 * 1024 * 1024;

    explicit JRProductDetailsWebController(QWidget *parent = nullptr);
    // "store/productDocUrl", else the stand-in's sample document.
    static QUrl documentAddress();
    QUrl address() const { return m_address; }
    bool isLoading() const { return m_loading; }
    // The document's view once the document is shown, else nullptr.
    QWidget *documentView() const { return m_view; }
    int pageCount() const { return m_pages; }
    // What the page says when there is no document to show, else empty.
    QString message() const;

Q_SIGNALS:
    void loadFinished(bool ok);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish(bool ok, const QString &message = QString());

    QUrl m_address;
    bool m_loading = false;
    int m_pages = 0;
    QPointer<QWidget> m_view;
    QLabel *m_message = nullptr;
};
