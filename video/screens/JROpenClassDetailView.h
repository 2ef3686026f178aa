#pragma once

#include <QScrollArea>

class QLabel;

// The introduction page: the title beside a small icon over a thin grey line, and
// the introduction below it. Type 1 (a lesson) gets the server's encoded text and
// decodes it; type 0 (an open class) gets plain text; any other type shows no text.
class JROpenClassDetailView : public QScrollArea {
    Q_OBJECT
public:
    JROpenClassDetailView(const QString &courseName, const QString &content, int type, QWidget *parent = nullptr);

    QLabel *titleLable() const { return m_titleLable; }
    QLabel *contentLable() const { return m_contentLable; }
    QLabel *iconView() const { return m_iconView; }
    // Shows a title and an introduction as the view's type takes them (a lesson's
    // introduction encoded, an open class's as it is).
    void showCourse(const QString &courseName, const QString &content);

    // The server's encoded text as shown text.
    static QString decodedContent(const QString &encoded);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPage();
    void setTexts(const QString &courseName, const QString &content);

    QWidget *m_page;
    QLabel *m_iconView;
    QLabel *m_titleLable;
    QWidget *m_line;
    QLabel *m_contentLable;
    QString m_title;  // whole, however the label cuts it at the width it has
    int m_type;
};
