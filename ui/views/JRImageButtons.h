#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QRectF>
#include <QVariant>

// A button that places its image and title in rectangles of its own choosing,
// with an image for the normal and one for the selected state.
class JRImageRectButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRImageRectButton(QWidget *parent = nullptr);

    void setImage(const QPixmap &normal, const QPixmap &selected = QPixmap());
    QPixmap normalImage() const { return m_normal; }
    QPixmap selectedImage() const { return m_selectedImage; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The image drawn now: the selected one while selected (when there is one).
    QPixmap currentImage() const;

    void setTitleColor(const QColor &color);

    virtual QRectF imageRectForContentRect(const QRectF &contentRect) const;
    virtual QRectF titleRectForContentRect(const QRectF &contentRect) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_selectedImage;
    QColor m_titleColor;
    bool m_selected = false;
};

class JRCheckBox;

class JRCheckBoxDelegate {
public:
    virtual ~JRCheckBoxDelegate() = default;
    virtual void didSelectedCheckBox(JRCheckBox *checkBox, bool checked) = 0;
};

// A check box: a 15-point box at the left, the title 10 points to its right.
// A tap flips it; every change, by tap or by setChecked(), reaches the delegate
// and the checkedChanged signal. Unchecked shows "uncheck_icon.png", checked
// shows "check_icon.png" (the tick).
class JRCheckBox : public JRImageRectButton {
    Q_OBJECT
public:
    static constexpr const char *kCheckedImage = "check_icon.png";
    static constexpr const char *kUncheckedImage = "uncheck_icon.png";

    explicit JRCheckBox(JRCheckBoxDelegate *delegate = nullptr, QWidget *parent = nullptr);
    ~JRCheckBox() override;

    bool checked() const { return m_checked; }
    // Nothing happens when the value is unchanged.
    void setChecked(bool checked);
    // The tap action.
    void checkboxBtnChecked();

    JRCheckBoxDelegate *delegate() const { return m_delegate; }
    void setDelegate(JRCheckBoxDelegate *delegate) { m_delegate = delegate; }
    QVariant userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &info) { m_userInfo = info; }

    QRectF imageRectForContentRect(const QRectF &contentRect) const override;
    QRectF titleRectForContentRect(const QRectF &contentRect) const override;

Q_SIGNALS:
    void checkedChanged(bool checked);

protected:
    void nextCheckState() override;

private:
    void report();

    JRCheckBoxDelegate *m_delegate = nullptr;
    bool m_checked = false;
    QVariant m_userInfo;
};

// A clear button with a 17 x 17 image in its middle.
class JRLearnCommentBtn : public JRImageRectButton {
    Q_OBJECT
public:
    explicit JRLearnCommentBtn(QWidget *parent = nullptr);
    QRectF imageRectForContentRect(const QRectF &contentRect) const override;
};

// A button with a 24 x 24 image in its middle.
class ZSInfoItemDownloadBtn : public JRImageRectButton {
    Q_OBJECT
public:
    explicit ZSInfoItemDownloadBtn(QWidget *parent = nullptr);
    explicit ZSInfoItemDownloadBtn(const QRect &frame, QWidget *parent = nullptr);
    QRectF imageRectForContentRect(const QRectF &contentRect) const override;
};
