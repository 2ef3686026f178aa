#pragma once

#include "settings/screens/JRTabRootController.h"

#include <QStringList>
#include <QUrl>

class JRWebController;

// The activity tab ("发现"): the activity page in a web view. Its music plays
// while the tab is shown ("playMusic();") and pauses when it is left
// ("pauseMusic();"); a logout reloads the page.
class JRAcitivityController : public JRTabRootController {
    Q_OBJECT
public:
    explicit JRAcitivityController(QWidget *parent = nullptr);
    ~JRAcitivityController() override;

    QString tabImageName() const override { return QString::fromUtf8("发现_a"); }
    QString activeTabImageName() const override { return QString::fromUtf8("发现_ina"); }

    // The configured address ("activity/url"); empty: the app's own page.
    static QUrl activityAddress();
    // Runs a script in the activity page; the result is ignored.
    void runScript(const QString &script);
    QStringList executedScripts() const { return m_scripts; }
    JRWebController *acitivityWebView() const { return m_web; }
    // Reloads the page (a logout).
    void userChange();
    void removeLoading();
    bool isLoading() const { return m_loading; }
    int loadCount() const { return m_loads; }

Q_SIGNALS:
    void pageLoadFinished(bool ok);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadPage();

    JRWebController *m_web = nullptr;
    QStringList m_scripts;
    bool m_loading = false;
    int m_loads = 0;
};
