/*
 * Declares the two delegate interfaces, the picture-over-title button and the two bars that use
 * them. The delegates are plain classes with empty virtual methods, so an implementer overrides
 * only the clicks it wants. Each bar keeps a delegate pointer it does not own and calls it only
 * when set. Parts are reached through getters, and each bar sets its children's geometry in
 * resizeEvent.
 */
#pragma once

#include <QPushButton>
#include <QWidget>

class QLabel;

// Declared ahead because the delegates name the bars before the bars are declared.
class JRLearnToolBar;
class JROpenClassToolBar;

// Every method is optional: the default does nothing.
class JRLearnToolBarDelegate {
public:
    virtual ~JRLearnToolBarDelegate() = default;
    virtual void learnToolBarDidClickGoBackBtn(JRLearnToolBar *) {}
    virtual void learnToolBarDidClickCommentBtn(JRLearnToolBar *) {}
    virtual void learnToolBarDidClickDownloadBtn(JRLearnToolBar *) {}
};

class JROpenClassToolBarDelegate {
public:
    virtual ~JROpenClassToolBarDelegate() = default;
    // Called for the return button.
    virtual void openClassToolBarDidClickLeftButton(JROpenClassToolBar *) {}
    virtual void openClassToolBarDidClickShareButton(JROpenClassToolBar *) {}
    // Called for the comment-field button, sendView.
    virtual void openClassToolBarDidClickCommentButton(JROpenClassToolBar *) {}
};

// A bar button with its picture over its title.
class JRLearnToolBarButton : public QPushButton {
    Q_OBJECT
public:
    explicit JRLearnToolBarButton(QWidget *parent = nullptr);
    // Repaints, since paintEvent loads the picture by this name on every paint.
    void setImageName(const QString &name) { m_imageName = name; update(); }
    QString imageName() const { return m_imageName; }
    // Both rects are relative to the button; paintEvent passes the whole button rect.
    QRectF imageRectForContentRect(const QRectF &content) const;
    QRectF titleRectForContentRect(const QRectF &content) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_imageName;
};

// The bar of a lesson of a bought course: back, comment, download.
class JRLearnToolBar : public QWidget {
    Q_OBJECT
public:
    explicit JRLearnToolBar(int videoPlayerEnterType, QWidget *parent = nullptr);
    // Makes a bar with no parent, so the caller must parent or delete it.
    static JRLearnToolBar *learnToolBarWithVideoPlayerEnterType(int type) { return new JRLearnToolBar(type); }

    void setDelegate(JRLearnToolBarDelegate *delegate) { m_delegate = delegate; }
    JRLearnToolBarDelegate *delegate() const { return m_delegate; }
    JRLearnToolBarButton *goBackBtn() const { return m_goBackBtn; }
    JRLearnToolBarButton *commentBtn() const { return m_commentBtn; }
    JRLearnToolBarButton *downloadBtn() const { return m_downloadBtn; }
    QWidget *lineView() const { return m_lineView; }
    // Stored only, as given to the constructor.
    int videoPlayerEnterType() const { return m_type; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    JRLearnToolBarButton *setupBtn(const QString &imageName, const QString &title);

    // Not owned; while null, clicks are dropped.
    JRLearnToolBarDelegate *m_delegate = nullptr;
    QWidget *m_lineView;
    JRLearnToolBarButton *m_goBackBtn;
    JRLearnToolBarButton *m_commentBtn;
    JRLearnToolBarButton *m_downloadBtn;
    int m_type;
};

// The bar of an open class: back, a comment field look-alike, share.
class JROpenClassToolBar : public QWidget {
    Q_OBJECT
public:
    explicit JROpenClassToolBar(QWidget *parent = nullptr);

    void setDelegate(JROpenClassToolBarDelegate *delegate) { m_delegate = delegate; }
    JROpenClassToolBarDelegate *delegate() const { return m_delegate; }
    QPushButton *shareButton() const { return m_shareButton; }
    QPushButton *sendView() const { return m_sendView; }
    QPushButton *returnButton() const { return m_returnButton; }
    QLabel *writeLetter() const { return m_writeLetter; }
    QWidget *toolBarView() const { return m_toolBarView; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    JROpenClassToolBarDelegate *m_delegate = nullptr;
    QWidget *m_toolBarView;
    QPushButton *m_sendView;
    QLabel *m_writeImageView;
    QLabel *m_writeLetter;
    QPushButton *m_returnButton;
    QPushButton *m_shareButton;
};
