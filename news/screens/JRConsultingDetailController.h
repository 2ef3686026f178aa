#pragma once

#include "ui/widgets/JRBaseController.h"

// The article screen for one article id; it loads the article itself.
class JRConsultingDetailController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRConsultingDetailController(const QString &infoId, int comeFromType = 0, QWidget *parent = nullptr);

    QString infoId() const { return m_infoId; }
    int comeFromType() const { return m_comeFromType; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QString m_infoId;
    int m_comeFromType;
};
