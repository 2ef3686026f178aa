#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;
class JRTextView;
class JRLearnCommentView;

class JRLearnCommentViewDelegate {
public:
    virtual ~JRLearnCommentViewDelegate() = default;
    virtual void learnCommentView(JRLearnCommentView *view, const QString &text,
                                  std::function<void()> success, std::function<void()> failed) = 0;
};

// The title bar of the comment box: cancel, "发评论", send. A click or a drag on
// the bar outside its buttons closes the box.
class JRLearnCommentHeaderView : public QPushButton {
    Q_OBJECT
public:
    explicit JRLearnCommentHeaderView(QWidget *parent = nullptr);
    QPushButton *cancelBtn() const { return m_cancelBtn; }
    QPushButton *sendBtn() const { return m_sendBtn; }
    QLabel *titleTextLabel() const { return m_titleTextLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void clickSelf();
    QPushButton *m_cancelBtn;
    QPushButton *m_sendBtn;
    QLabel *m_titleTextLabel;
};

// The comment box of the video screen: as large as the screen, a clear layer that
// closes it when clicked and, at its bottom, the title bar over a text field.
// Ctrl+Enter sends, Escape cancels.
class JRLearnCommentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 44;
    static constexpr int kTextHeight = 48;
    static constexpr int kSpacing = 10;
    static constexpr int kMargin = 20;

    explicit JRLearnCommentView(QWidget *parent = nullptr);

    void setDelegate(JRLearnCommentViewDelegate *delegate) { m_delegate = delegate; }
    JRTextView *textView() const { return m_textView; }
    JRLearnCommentHeaderView *headerView() const { return m_headerView; }
    QPushButton *backgroundBtn() const { return m_backgroundBtn; }
    QWidget *textBackgroundView() const { return m_textBackgroundView; }
    QString textStr() const { return m_textStr; }
    void setTextStr(const QString &text);

    // Shown: the text field takes the keyboard focus; hidden: it gives it up, to the
    // control the box was opened from (or the screen under it).
    void setVisible(bool visible) override;
    // Gives up the focus and hides 0.15 s later.
    void dismiss();
    void sendBtnClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JRLearnCommentViewDelegate *m_delegate = nullptr;
    QString m_textStr;
    QWidget *m_textBackgroundView;
    QPushButton *m_backgroundBtn;
    JRLearnCommentHeaderView *m_headerView;
    void giveKeysBack();

    JRTextView *m_textView;
    QPointer<QWidget> m_openedFrom;
};
