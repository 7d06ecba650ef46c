#include "ui/Labels.h"

#include <gtk/gtk.h>

namespace ui {
namespace {

void NameWidgetTree(GtkWidget* widget, const char* name) {
  if (!widget) return;
  if (AtkObject* acc = gtk_widget_get_accessible(widget)) atk_object_set_name(acc, name);
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) NameWidgetTree(GTK_WIDGET(c->data), name);
    g_list_free(children);
  }
}

}  // namespace

void NameForScreenReader(wxWindow* control, const wxString& labelText) {
  wxString name = wxStripMenuCodes(labelText);
  if (name.EndsWith(":")) name.RemoveLast();
  control->SetName(name);
  // wx's list box is a scrolled window around a tree view: the focus lands
  // on the inner view, so every widget of the control carries the name.
  NameWidgetTree(control->GetHandle(), name.utf8_str());
}

void MarkAsStatusBar(wxWindow* label) {
  if (AtkObject* acc = gtk_widget_get_accessible(label->GetHandle())) atk_object_set_role(acc, ATK_ROLE_STATUSBAR);
}

void MarkAsDialog(wxWindow* dialog) {
  if (AtkObject* acc = gtk_widget_get_accessible(dialog->GetHandle())) atk_object_set_role(acc, ATK_ROLE_DIALOG);
}

}  // namespace ui
