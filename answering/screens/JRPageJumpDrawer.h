#pragma once

#include <QPointer>
#include <QWidget>

class JRFormField;
class QControl;
class QPushButton;
class QPropertyAnimation;
class QVariantAnimation;

// What the owner of a page-jump drawer hears.
class JRPageJumpDrawerDelegate {
public:
    virtual ~JRPageJumpDrawerDelegate() = default;
    virtual void didTapButtonAtIndex(int number) = 0;
    virtual void drawerWillClose() {}
    virtual void drawerDidClose() {}
    virtual void didTapOnMask() {}
};

// A panel with a number field and "go" that slides down from under the navigation
// bar over a dimming mask; "go" hands the typed number to the delegate.
class JRPageJumpDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;
    static constexpr int kAnimationMs = 300;

    // Makes the drawer and its mask and adds both to the host view.
    JRPageJumpDrawer(QWidget *hostView, const QVariantList &itemInfoArray = {});
    ~JRPageJumpDrawer() override;

    void setDelegate(JRPageJumpDrawerDelegate *delegate) { m_delegate = delegate; }
    JRPageJumpDrawerDelegate *delegate() const { return m_delegate; }

    void openPageJumpDrawer();
    void closePageJumpDrawer();
    bool isOpen() const { return m_isOpen; }

    void setIsFinishedLoad(bool loaded);
    bool isFinishedLoad() const { return m_isFinishedLoad; }

    QWidget *mask() const { return m_mask; }
    // The mask's darkness now (0 to 0.1) and the fade that moves it.
    qreal maskAlpha() const;
    QVariantAnimation *maskFade() const { return m_fade; }
    JRFormField *pageTextField() const { return m_pageTextField; }
    QPushButton *goButton() const { return m_goButton; }

    // The typed text as a number: leading spaces, a sign and the leading digits; 0 otherwise.
    static int numberFromText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void itemButtonPressed();
    void maskTapped();
    void animateTo(int centreY, qreal maskAlpha, bool closing);
    QPointer<QWidget> m_opener; // what had the keys when it opened
    int hostWidth() const;

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_mask; // a sibling in the host view, which owns it
    JRFormField *m_pageTextField = nullptr;
    QPushButton *m_goButton = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    QVariantAnimation *m_fade = nullptr;
    qreal m_maskAlpha = 0;
    bool m_isOpen = false;
    bool m_isFinishedLoad = false;
    JRPageJumpDrawerDelegate *m_delegate = nullptr;
};
