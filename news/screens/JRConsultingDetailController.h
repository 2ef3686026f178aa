#pragma once

#include <functional>

#include "news/core/ConsultingItem.h"
#include "news/core/ConsultingManger.h"
#include "news/screens/JRConsultingDetailTopView.h"
#include "ui/widgets/JRBaseController.h"

#include <QAbstractButton>
#include <QPointer>

class JRAspectImageView;
class JRCommentToolBar;
class QAbstractButton;
class QMenu;
class QScrollArea;
class QWebEngineView;
class QWidget;

// Told after each build of the article page (the news list repaints the row).
class JRConsultingDetailDelegate {
public:
    virtual ~JRConsultingDetailDelegate() = default;
    virtual void refreshConsultingItem(const ConsultingItemPtr &item) = 0;
};

// The page of one article: its picture, the header (title, date, read count) and the
// body in a web view whose text size the reader sets (60 % to 140 %), over the bar
// with back, comment field, comment list, share and text size. Every appearance
// loads the article (the body once, then only the read count) and counts one reading
// for list articles.
class JRConsultingDetailController : public JRBaseController, public JRConsultingDetailTopViewDataSource {
    Q_OBJECT
public:
    static constexpr int kPictureHeight = 220;
    static constexpr int kHeaderHeight = 80;
    static constexpr int kWebViewTag = 2008;
    static constexpr float kMinFontSize = 60;
    static constexpr float kMaxFontSize = 140;
    // The body's widest column: about 40 characters of text a line on a wide window.
    static constexpr int kMaxBodyWidth = 680;
    // The note that stands for the body when the web module is missing.
    static constexpr int kNoticeHeight = 160;

    explicit JRConsultingDetailController(QWidget *parent = nullptr);
    ~JRConsultingDetailController() override;

    // Set by the opener before the page is shown.
    void setDelegate(JRConsultingDetailDelegate *delegate) { m_delegate = delegate; }
    JRConsultingDetailDelegate *delegate() const { return m_delegate; }
    ConsultingItemPtr consultingItem() const { return m_item; }
    void setConsultingItem(const ConsultingItemPtr &item) { m_item = item; }
    ConsultingManger *consultingManger() const { return m_manager; }
    void setConsultingManger(ConsultingManger *manager) { m_manager = manager; }
    // 0 opened from the list or carousel, 1 from a push; other values load nothing.
    int comeFromType() const { return m_comeFromType; }
    void setComeFromType(int type) { m_comeFromType = type; }
    QString infoId() const { return m_item ? m_item->InfoId() : QString(); }

    // Loads the article (also the no-network cover's retry).
    void onNetworkView() override;
    void leftButtonClicked() override;

    // Text size in percent of the body.
    float fontSize() const { return m_fontSize; }
    // The script that sets the body's text size.
    static QString fontSizeScript(float fontSize);
    // The text-size tip at the sender; a second press on the same sender only forgets it.
    void AbuttonClick(QAbstractButton *sender);
    void fontEnlarger(QAbstractButton *sender);
    void fontShrink(QAbstractButton *sender);
    // Ctrl+0: back to the body's own size.
    void resetFontSize();
    QWidget *fontTip() const { return m_fontTip; }
    QAbstractButton *fontEnlargerButton() const { return m_enlarger; }
    QAbstractButton *fontShrinkButton() const { return m_shrinker; }

    // The comment bar.
    void showUnderToolBarView();
    void showUpToolBarView();
    void subInfoComment();
    void viewComments();
    void share();
    // What the share button does with the page's article; the app installs it.
    using ShareHook = std::function<void(JRConsultingDetailController *screen, const ConsultingItemPtr &item)>;
    static void setShareHook(ShareHook hook);
    QString preSendText() const { return m_preSendText; }

    // Its widgets, for tests.
    JRCommentToolBar *toolBar() const { return m_toolBar; }
    JRConsultingDetailTopView *topView() const { return m_topView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    JRAspectImageView *pictureView() const { return m_picture; }
    // None until the body is first shown (the web engine starts only then).
    QWebEngineView *webView() const;
    // Navigations the body turned away (links, refreshes, scripts, frames).
    int refusedNavigations() const;
    // Height of the body as last measured (0 before).
    int bodyHeight() const { return m_bodyHeight; }
    // How many times the page was built.
    int builds() const { return m_builds; }
    // The body's menu while it is open (copy, select all), else nullptr.
    QMenu *bodyMenu() const;

    // JRConsultingDetailTopViewDataSource
    QString titleOfJRConsultingDetailTopView(JRConsultingDetailTopView *view) override;
    QString leftDesOfJRConsultingDetailTopView(JRConsultingDetailTopView *view) override;
    QString rightDesOfJRConsultingDetailTopView(JRConsultingDetailTopView *view) override;

Q_SIGNALS:
    // The body finished loading and has been sized.
    void bodyShown();

protected:
    void viewDidLoad() override;
    QWidget *arrivalControl() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestData();
    void requestPushData();
    void setupView();
    void setupWebView();
    void applyFontSizeAndMeasure();
    void giveKeysToTheBody();
    void layoutContent();
    void showBodyMenu(const QPoint &at);

    JRConsultingDetailDelegate *m_delegate = nullptr;
    ConsultingItemPtr m_item;
    QPointer<ConsultingManger> m_manager;
    int m_comeFromType = 0;
    float m_fontSize = 100;
    QString m_preSendText;
    bool m_jumpToComment = false;
    int m_bodyHeight = 0;
    bool m_bodyHadTheKeys = false;
    bool m_bodyLoaded = false;
    QPointer<QWidget> m_arrivalKeys; // where the push left the keys before the body was there
    int m_builds = 0;
    QString m_loadedHtml;

    QScrollArea *m_scrollView = nullptr;
    QWidget *m_content = nullptr;
    JRAspectImageView *m_picture = nullptr;
    JRConsultingDetailTopView *m_topView = nullptr;
    QPointer<QWidget> m_webView; // a QWebEngineView
    QPointer<QWidget> m_webNotice; // in its place when the web module is missing
    JRCommentToolBar *m_toolBar = nullptr;
    QPointer<QWidget> m_fontTip;
    QPointer<QAbstractButton> m_tipTarget;
    QPointer<QAbstractButton> m_enlarger;
    QPointer<QAbstractButton> m_shrinker;
    QPointer<QMenu> m_bodyMenu;
};
