#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class JRIconButton;
class JRTextView;
class QAbstractButton;
class QLabel;
class QPushButton;

// The bar at the bottom of the article page and of the comment list, in one of two
// forms. Collapsed (50 high) it invites a comment ("来说点什么吧"); the article's bar
// also carries back, comment-list, share and text-size buttons. Expanded (97 high) it
// holds a close button, the title "跟帖", the send button and the text field, and a
// clear cover over the screen above it: a touch there, Escape in the field or the
// field losing focus to another widget asks to collapse it.
//
// The bar only shows and reports; the screen decides what happens (it keeps the
// unsent text, pushes the login screen, posts).
class JRCommentToolBar : public QWidget {
    Q_OBJECT
public:
    enum Kind { ArticleBar, CommentListBar };
    static constexpr int kCollapsedHeight = 50;
    static constexpr int kExpandedHeight = 97;

    // screen: the view the bar sits at the bottom of (its parent).
    JRCommentToolBar(Kind kind, QWidget *screen);
    ~JRCommentToolBar() override;

    Kind kind() const { return m_kind; }
    bool isExpanded() const { return m_expanded; }

    // Collapsed form; the field gives up the keyboard. Keys that were in the open bar
    // go to its entry ("来说点什么吧"), which opened it.
    void showCollapsed();
    // Expanded form with that text; the field takes the keyboard. The send button is
    // enabled when the text is not empty and no post is on its way.
    void showExpanded(const QString &text);

    QString text() const;
    void setText(const QString &text);
    // While a post is on its way the send button stays disabled.
    void setPosting(bool posting);
    bool isPosting() const { return m_posting; }

    // Its widgets, for the screens and their tests.
    QWidget *toolBarView() const { return m_panel; }
    QWidget *sendView() const { return m_sendView; }
    JRTextView *textView() const { return m_textView; }
    QAbstractButton *upSendButton() const;
    QAbstractButton *xButton() const;
    QLabel *upTitleLabel() const { return m_title; }
    // The collapsed form's invitation, "来说点什么吧".
    QLabel *inviteLabel() const { return m_invite; }
    QAbstractButton *returnButton() const;
    QAbstractButton *commentButton() const;
    QAbstractButton *shareButton() const;
    QAbstractButton *fontButton() const;
    // The clear cover above the expanded bar (nothing while collapsed).
    QAbstractButton *toolBarBackgroundView() const;

Q_SIGNALS:
    void expandRequested();
    void collapseRequested();
    void sendClicked();
    void returnClicked();
    void commentsClicked();
    void shareClicked();
    void fontClicked(QAbstractButton *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Shows the parts of one form and hides those of the other.
    void showParts(bool expanded);
    void place();
    void layoutParts();
    void updateSendEnabled();

    Kind m_kind;
    QPointer<QWidget> m_screen;
    bool m_expanded = false;
    bool m_posting = false;

    QWidget *m_panel = nullptr;
    // Collapsed form.
    QWidget *m_sendView = nullptr;
    QLabel *m_pen = nullptr;
    QLabel *m_invite = nullptr;
    JRIconButton *m_return = nullptr;
    JRIconButton *m_comments = nullptr;
    JRIconButton *m_share = nullptr;
    JRIconButton *m_font = nullptr;
    // Expanded form.
    JRIconButton *m_close = nullptr;
    QLabel *m_title = nullptr;
    JRIconButton *m_send = nullptr;
    JRTextView *m_textView = nullptr;
    QPointer<QPushButton> m_cover;
};
