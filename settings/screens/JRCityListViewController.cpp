/*
 * Shows a city picker: section headers and rows from a JRCityList, stacked in a scroll area, with
 * an index column of section buttons over its right edge. viewDidLoad loads the bundled list
 * unless getCityData was called first, and builds headers, rows and index buttons with parallel
 * indices kept in m_headers, m_rows and m_indexButtons. An index button scrolls its header to the
 * top; a city tap sends the name over the screen's object channel and pops the screen.
 */
#include "settings/screens/JRCityListViewController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/core/ObjectChannel.h"
#include "ui/widgets/JRDrawing.h"
#include "settings/screens/JRTableView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A city row: black text, no selection highlight.
class CityRow : public QAbstractButton {
public:
    CityRow(const QString &city, QWidget *parent) : QAbstractButton(parent)
    {
        setText(city);
        setAccessibleName(city);
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QColor(0xe0, 0xe0, 0xe0));
        // A separator under each row starting 15 pixels in.
        p.drawLine(15, height() - 1, width(), height() - 1);
        p.setPen(Qt::black);
        p.setFont(jr::appFont(18));
        p.drawText(rect().adjusted(15, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width() - 45));
        if (hasFocus()) {
            p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

} // namespace

JRCityListViewController::JRCityListViewController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("选择城市"));
}

void JRCityListViewController::getCityData(const QString &file)
{
    m_data = JRCityList::load(file);
}

QString JRCityListViewController::sectionTitle(int section) const
{
    const QString key = m_data.keys.value(section);
    // Any key containing "热" is shown as the hot-cities title; a section out of range gives an
    // empty key and so an empty title.
    return key.contains(QString::fromUtf8("热")) ? QString::fromUtf8("热门城市") : key;
}

void JRCityListViewController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    // Data loaded earlier through getCityData with another file is kept.
    if (m_data.keys.isEmpty())
        getCityData();
    auto *list = new QWidget;
    m_tableView = makeTableView(this, list);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int section = 0; section < m_data.keys.size(); ++section) {
        auto *header = new QLabel(sectionTitle(section), list);
        header->setFixedHeight(20);
        header->setContentsMargins(13, 0, 0, 0);
        header->setFont(jr::appFont(12));
        header->setStyleSheet(QStringLiteral("background: #e6e6e6; color: black;"));
        header->setAccessibleName(sectionTitle(section));
        column->addWidget(header);
        m_headers.append(header);
        QList<QAbstractButton *> rows;
        for (const QString &city : m_data.cities.value(m_data.keys.at(section))) {
            auto *row = new CityRow(city, list);
            connect(row, &QAbstractButton::clicked, this, [this, city] { citySelected(city); });
            column->addWidget(row);
            rows.append(row);
        }
        m_rows.append(rows);
    }
    // Pushes the rows to the top when the list is shorter than the view.
    column->addStretch(1);

    // The section index along the right edge.
    m_index = new QWidget(this);
    auto *indexColumn = new QVBoxLayout(m_index);
    indexColumn->setContentsMargins(0, 4, 0, 4);
    indexColumn->setSpacing(0);
    for (int section = 0; section < m_data.keys.size(); ++section) {
        auto *key = new QPushButton(m_data.keys.at(section), m_index);
        key->setFlat(true);
        key->setFocusPolicy(Qt::NoFocus);
        key->setStyleSheet(QStringLiteral("QPushButton { color: #2660AC; border: none; font-size: 11px; padding: 0; }"));
        // A bare letter is no word to a screen reader.
        const QString title = sectionTitle(section);
        // Key "A" is spoken as "A 开头的城市"; the hot key already reads as its full title.
        const QString spoken = title == m_data.keys.at(section) ? QString::fromUtf8("%1 开头的城市").arg(title) : title;
        key->setAccessibleName(spoken);
        key->setToolTip(spoken);
        connect(key, &QPushButton::clicked, this, [this, section] { scrollToSection(section); });
        indexColumn->addWidget(key);
        m_indexButtons.append(key);
    }
}

void JRCityListViewController::resizeEvent(QResizeEvent *event)
{
    JRPushedScreen::resizeEvent(event);
    if (!m_tableView)
        return;
    m_tableView->setGeometry(rect());
    // 18 pixels a key plus 8 for margins, capped at the window height: 27 keys need 494, so in a
    // 600-pixel window the column starts at y 53.
    const int indexHeight = qMin(height(), int(m_indexButtons.size()) * 18 + 8);
    m_index->setGeometry(width() - 24, (height() - indexHeight) / 2, 22, indexHeight);
    // Raised so it stays over the scroll area it overlaps.
    m_index->raise();
}

// Empty list or null for a section out of range.
QList<QAbstractButton *> JRCityListViewController::rowsOf(int section) const { return m_rows.value(section); }

QLabel *JRCityListViewController::sectionHeader(int section) const { return m_headers.value(section); }

void JRCityListViewController::scrollToSection(int section)
{
    if (QLabel *header = sectionHeader(section))
        m_tableView->verticalScrollBar()->setValue(header->y());
}

void JRCityListViewController::citySelected(const QString &city)
{
    // The city goes back through the object channel before the screen is popped.
    jr::ObjectChannel::sendObject(this, city);
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}
