#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QImage>
#include <QPointer>
#include <functional>

class JRCenterInfo;
class JRCellBackgroudView;
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"

// A row's value: right-aligned, and when longer than its room cut at its end with
// "…" (an address cut at its start reads as another one). The whole text stays the
// label's text and its tooltip.
class JRValueLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // What the row shows at the label's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *e) override;
};

// A row of the personal centre: icon, title, value (or the avatar) and the arrow.
class JRUserInfoCell : public QWidget {
    Q_OBJECT
public:
    JRUserInfoCell(const QString &title, const QString &iconName, int height, bool line, QWidget *parent = nullptr);

    QLabel *leftIconView() const { return m_leftIconView; }
    QLabel *classLable() const { return m_classLable; }
    JRValueLabel *contentLable() const { return m_contentLable; }
    QLabel *accessoryView() const { return m_accessory; }
    // The frame the avatar takes in the first row.
    QRect avatarFrame() const;

Q_SIGNALS:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_leftIconView;
    QLabel *m_classLable;
    JRValueLabel *m_contentLable;
    QLabel *m_accessory;
    JRCellBackgroudView *m_background;
    JRCellBackgroudView *m_selectedBackground;
};

// The personal centre "用户中心": the profile rows bound to the logged-in user,
// the avatar change (a picture file, cropped square, uploaded as PNG), the change
// screens and the logout.
class JRPersonalCenterController : public JRAccountScreen {
    Q_OBJECT
public:
    enum Row { AvatarRow, NickNameRow, NameRow, PhoneRow, EmailRow, PasswordRow, RowCount };

    explicit JRPersonalCenterController(QWidget *parent = nullptr);
    ~JRPersonalCenterController() override;

    JRCenterInfo *centerInfo() const { return m_centerInfo; }
    JRUserInfoCell *cell(Row row) const { return m_cells.value(row); }
    QLabel *imageView() const { return m_imageView; }
    QPushButton *loginOutBtn() const { return m_loginOutBtn; }
    QImage photo() const { return m_photo; }
    QByteArray photoData() const { return m_photoData; }
    jr::AlertView *logoutAlert() const { return m_logoutAlert; }

    void didSelectRow(Row row);
    void choosePhoto();
    void actionSheetClickedButtonAtIndex(jr::ActionSheet *sheet, int index);
    // A square picture was chosen: PNG-encode it and upload it.
    void didFinishPickingImage(const QImage &image);
    void LoginOut();

    // Picks a picture file; the file dialog by default, tests put in their own.
    using ImageFileChooser = std::function<QString(QWidget *parent)>;
    static void setImageFileChooser(ImageFileChooser chooser);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindRow(Row row, const QString &field);
    void showAvatar();
    void pickImageFile();

    JRCenterInfo *m_centerInfo;
    QPointer<QScrollArea> m_userInfoTableView;
    QList<JRUserInfoCell *> m_cells;
    QPointer<QLabel> m_imageView;
    QPointer<QPushButton> m_loginOutBtn;
    QPointer<jr::AlertView> m_logoutAlert;
    QImage m_photo;
    QByteArray m_photoData;
};
