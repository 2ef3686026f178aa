#pragma once

#include "ui/widgets/JRBaseController.h"

class QAbstractButton;
class QStackedWidget;
class QVariantAnimation;

// The first-run feature pages. A tap moves to the next page; the start button on
// the last one fades the pages out, stores "userFistLogin" = YES and calls the
// block handed over with jr::ObjectChannel::receiveObject().
class JRNewfeatureViewController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr int kFadeOutMs = 500;

    explicit JRNewfeatureViewController(QWidget *parent = nullptr);

    int pageCount() const;
    int currentPage() const;
    void showPage(int index);
    QAbstractButton *startButton() const { return m_start; }
    // What the start button does.
    void start();

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void finish();

    QStackedWidget *m_pages = nullptr;
    QAbstractButton *m_start = nullptr;
    QVariantAnimation *m_fade = nullptr;
    bool m_started = false;
};
