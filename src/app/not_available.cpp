/*
 * Marks menu actions and widgets as not available: each is disabled, given a tooltip built by
 * not_available_text and tagged with the kMarker property, which is_marked_not_available reads
 * back so code enabling controls by state can leave them disabled.
 */
#include "app/not_available.hpp"

#include <QMenu>

namespace veldar::app {
namespace {

const char* const kMarker = "veldar_not_available";

}  // namespace

QString not_available_text(const QString& capability) {
  return "Not available in this version: " + capability;
}

void mark_not_available(QAction* item, const QString& capability) {
  item->setEnabled(false);
  item->setToolTip(not_available_text(capability));
  // The status bar shows the same text when the item is hovered.
  item->setStatusTip(item->toolTip());
  item->setProperty(kMarker, true);
  // A menu shows its items' tooltips only when asked to.
  for (QObject* owner : item->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(owner)) menu->setToolTipsVisible(true);
  }
}

void mark_not_available(QWidget* control, const QString& capability) {
  control->setEnabled(false);
  control->setToolTip(not_available_text(capability));
  control->setProperty(kMarker, true);
}

bool is_marked_not_available(const QAction* item) { return item->property(kMarker).toBool(); }

bool is_marked_not_available(const QWidget* control) {
  return control->property(kMarker).toBool();
}

}  // namespace veldar::app
