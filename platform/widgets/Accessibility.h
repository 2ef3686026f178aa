#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace jr::a11y {

// Lets assistive tools reach what the kit paints itself: rows of list views
// (named by their text, activated by the "press" action as Enter does), HUDs and toasts
// (read as alert messages), alerts and action sheets (read as modal alerts, named by
// what they ask). Installed at start; calling it again puts it before any factory
// installed since.
void install();

// Tells a screen reader that the text of `source` (a HUD, a toast, an alert) has
// just appeared on it. On the Linux bus the bridge drops Qt's alert event: there an
// alert is an object read as one that starts showing, so `source`, read as an alert,
// is told to be showing again. `justShown`: it has just been shown, which told it so.
void announce(QWidget *source, bool justShown = false);

// `hud` tells nothing new: it goes on showing what an alert told a moment ago (a
// result kept on screen after its screen went). It is read as plain text then.
void setQuiet(QWidget *hud, bool quiet);

// Called with every announcement, bus or no bus (a headless run has none), with the
// source's name and description.
void setAnnouncementListener(std::function<void(QWidget *source, const QString &text)> listener);

// A painted tap target (a banner, a card) that assistive tools can press:
// it is read with `role` and its accessible name, and the "press" action runs
// `press`. Set before the widget is first shown.
void setPressHandler(QWidget *widget, std::function<void()> press, QAccessible::Role role = QAccessible::Button);

} // namespace jr::a11y
