#pragma once

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

// A picture that fills its whole rectangle, cut to it in the middle (no stretching),
// loaded by URL through the shared image cache; the placeholder shows until then and
// stays when the URL gives nothing.
class JRAspectImageView : public QWidget {
    Q_OBJECT
public:
    explicit JRAspectImageView(QWidget *parent = nullptr);
    ~JRAspectImageView() override;

    void setPlaceholder(const QImage &image);
    // A placeholder made only when it is to be shown: before the picture has arrived,
    // or when the URL gives nothing.
    void setPlaceholder(std::function<QImage()> make);
    void setImageUrl(const QUrl &url);
    QUrl imageUrl() const { return m_url; }
    bool hasLoadedImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void askForPicture();

    // The picture scaled to the view once per picture and size, shared by the
    // views showing it: a carousel slide repaints it every frame and re-makes
    // its page views on every page, and smooth scaling a banner wakes a thread pool.
    QPixmap scaled(const QImage &image);
    // The picture it would show now (the placeholder made, when it is the one).
    const QImage &shown();
    // Starts the scale of what it shows, at its size, on one of Qt's pooled threads:
    // shown (or resized while shown), it is painted a moment later. Made there whole, it
    // does not wake the pool's other threads, which the painting thread waits for.
    void scaleAhead();

public:
    struct Ahead;

private:
    std::shared_ptr<Ahead> m_ahead;

    QPixmap m_scaled; // the last one, kept here too: a big one may not fit the shared cache
    QString m_scaledKey;

    QImage m_placeholder;
    std::function<QImage()> m_makePlaceholder;
    QImage m_image;
    QUrl m_url;
    QSize m_asked; // the pixels the picture was asked for at
};
