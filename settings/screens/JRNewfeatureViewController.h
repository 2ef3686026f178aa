#pragma once

#include "platform/widgets/ViewController.h"

class QAbstractButton;
class QLabel;
class QVariantAnimation;
class JRScrollPane;

// The welcome pages of the first start: five full-window pictures paged one
// window width at a time (drag, wheel, arrow keys or a click), with the start
// button on the fifth. The button fades the pages out, stores "userFistLogin" =
// YES and calls the block handed over with jr::ObjectChannel::receiveObject().
class JRNewfeatureViewController : public jr::ViewController {
    Q_OBJECT
public:
    static constexpr int kFadeOutMs = 500;
    static constexpr int kPageCount = 5;

    explicit JRNewfeatureViewController(QWidget *parent = nullptr);

    int pageCount() const;
    int currentPage() const;
    void showPage(int index);
    QAbstractButton *startButton() const { return m_start; }
    JRScrollPane *scrollView() const { return m_scroll; }
    QLabel *pageView(int index) const;
    // What the start button does.
    void start();
    void goHome() { start(); }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setupScrollView();
    void setupLastImageView(QLabel *imageView);
    void layoutPages();
    void finish();

    JRScrollPane *m_scroll = nullptr;
    QList<QLabel *> m_pages;
    QAbstractButton *m_start = nullptr;
    QVariantAnimation *m_fade = nullptr;
    bool m_started = false;
    int m_pageWidth = 0; // the width the pages were last laid out for
};
