#pragma once

#include "net/WebServiceReply.h"
#include "settings/screens/JRPushedScreen.h"

#include <functional>

class JRMoreCell;
class QScrollArea;
class QLabel;
class QPushButton;

// The "关于" screen: the emblem and version, four rows (version check, help,
// about us, feedback) and a footer with the company name and the links to the
// web site and the terms of service.
class JRAboutController : public JRPushedScreen {
    Q_OBJECT
public:
    explicit JRAboutController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("more_a"); }
    QString activeTabImageName() const override { return QStringLiteral("more_ina"); }

    JRMoreCell *row(int index) const;
    QLabel *versionLabel() const { return m_versionLabel; }
    QWidget *footer() const { return m_footer; }
    QPushButton *officialWebButton() const { return m_officialWeb; }
    QPushButton *agreementButton() const { return m_agreement; }

    // The row's check on opening; the row says what the check made last answered.
    void checkedversion(int row, JRMoreCell *cell);
    // What the version row says of a check's reply.
    static QString versionRowText(const jr::WebServiceResult &result);
    void reviewHelpWord();
    void aboutAs();
    void userAgreement();
    void feedBack();
    void officialWeb();
    // The maker's home page ("<web-service host>/Default.aspx" unless configured).
    static QUrl officialWebAddress();
    // The footer's company line.
    static QString companyName();

Q_SIGNALS:
    // A version check's reply came, whether the row took it or a later check had its place.
    void versionCheckAnswered();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rowSelected(int index);
    // The completion of the check that is made now: it shows only while no later one was made.
    std::function<void(const jr::WebServiceResult &)> versionAnswer(JRMoreCell *cell);
    void openBundlePage(const QString &title, const QString &page);

    QScrollArea *m_tableView = nullptr;
    QLabel *m_versionLabel = nullptr;
    QWidget *m_footer = nullptr;
    QPushButton *m_officialWeb = nullptr;
    QPushButton *m_agreement = nullptr;
    QList<JRMoreCell *> m_rows;
    quint64 m_versionChecks = 0;
};

