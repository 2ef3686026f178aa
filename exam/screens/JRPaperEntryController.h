#pragma once

#include "exam/screens/JRPaperHandOver.h"
#include "ui/widgets/JRBaseController.h"

class QLabel;

// The plain screen an opened paper lands on while no answering screens are wired:
// it names the paper and what was handed over.
class JRPaperEntryController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRPaperEntryController(JRPaperHandOver handOver, QWidget *parent = nullptr);

    const JRPaperHandOver &handOver() const { return m_handOver; }
    QString summaryText() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    JRPaperHandOver m_handOver;
    QLabel *m_summary = nullptr;
};
