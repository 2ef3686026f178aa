#pragma once

#include "ui/widgets/JRBaseController.h"

// The online player. Type 0 plays an open class, 1 a lesson of a bought course.
// isCanRotate says whether the app may turn to landscape while it is on top.
class JRVideoPlayerController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRVideoPlayerController(int type = 0, QWidget *parent = nullptr);

    int type() const { return m_type; }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    bool isCanRotate() const { return m_isCanRotate; }
    void setIsCanRotate(bool canRotate) { m_isCanRotate = canRotate; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    int m_type;
    QString m_courseId;
    bool m_isCanRotate = false;
};
