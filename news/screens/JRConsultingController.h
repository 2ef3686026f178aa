#pragma once

#include "ui/widgets/JRBaseController.h"

class QTimer;

// The news tab's root: title "资讯", the carousel timer and article opening.
class JRConsultingController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr int kCarouselIntervalMs = 5000;

    explicit JRConsultingController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("zx_a"); }
    QString activeTabImageName() const override { return QStringLiteral("zx_ina"); }

    // The auto-scroll timer of the banner carousel.
    void addTimer();
    void removeTimer();
    bool isTimerRunning() const;

    // Pushes the article screen for the id on the outer navigation stack.
    void skipToConsultingDetailWithRelationId(const QString &relationId);

    void setupRightItem() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QTimer *m_timer;
};
