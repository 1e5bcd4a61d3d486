#pragma once
// Menu items and buttons whose capability is not built yet stay visible, greyed, with a tooltip
// that says so: never an item that does nothing.
#include <QAction>
#include <QString>
#include <QWidget>

namespace veldar::app {

// "Not available in this version: " + what the item would open.
QString not_available_text(const QString& capability);

void mark_not_available(QAction* item, const QString& capability);
void mark_not_available(QWidget* control, const QString& capability);

// True when the item or control was marked; code that enables controls by state keeps these
// disabled.
bool is_marked_not_available(const QAction* item);
bool is_marked_not_available(const QWidget* control);

}  // namespace veldar::app
