#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// The box in the middle of the picture while a drag seeks: the direction picture
// ("forward" or "retreat") over the target time and the total time.
class SeekOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit SeekOverlayView(QWidget *parent = nullptr);

    bool isForward() const { return m_forward; }
    void setForward(bool forward);
    QString currentStr() const { return m_currentStr; }
    void setCurrentStr(const QString &text);
    QString durationStr() const { return m_durationStr; }
    void setDurationStr(const QString &text);

    QLabel *imageView() const { return m_imageView; }
    QLabel *currentLabel() const { return m_currentLabel; }
    QLabel *durationLabel() const { return m_durationLabel; }
    QString imageName() const { return m_forward ? QStringLiteral("forward") : QStringLiteral("retreat"); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_forward = true;
    QString m_currentStr;
    QString m_durationStr;
    QLabel *m_imageView;
    QLabel *m_currentLabel;
    QLabel *m_durationLabel;
};

// The streaming screen's seek overlay.
class JRVideoPlayerForwardAndBackView : public SeekOverlayView {
    Q_OBJECT
public:
    using SeekOverlayView::SeekOverlayView;
};

// The offline player's seek overlay.
class ZSVideoForwardAndRetreatView : public SeekOverlayView {
    Q_OBJECT
public:
    using SeekOverlayView::SeekOverlayView;
};
