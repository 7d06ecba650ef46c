#include "ui/FileChooserNames.h"

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <wx/filectrl.h>

#include "ui/Focus.h"

namespace ui {
namespace {

void SetName(GtkWidget* widget, const char* name) {
  if (AtkObject* acc = gtk_widget_get_accessible(widget)) atk_object_set_name(acc, name);
}

// Every widget below `widget`, internal children too (a combo box's button).
void ForEachWidget(GtkWidget* widget, const std::function<void(GtkWidget*)>& f) {
  f(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) { ForEachWidget(child, *static_cast<const std::function<void(GtkWidget*)>*>(data)); },
      const_cast<std::function<void(GtkWidget*)>*>(&f));
}

// The text of the first label inside a widget: what a side bar row shows.
std::string FirstLabelText(GtkWidget* widget) {
  std::string text;
  ForEachWidget(widget, [&text](GtkWidget* w) {
    if (text.empty() && GTK_IS_LABEL(w)) text = gtk_label_get_text(GTK_LABEL(w));
  });
  return text;
}

bool Unnamed(GtkWidget* w) {
  AtkObject* acc = gtk_widget_get_accessible(w);
  const char* name = acc ? atk_object_get_name(acc) : nullptr;
  return !name || !*name;
}

void NameRow(GtkWidget* row) {
  std::string label = FirstLabelText(row);
  if (!label.empty()) SetName(row, label.c_str());
}

// The side bar makes its rows anew whenever the places change.
void OnRowAdded(GtkContainer*, GtkWidget* row, gpointer) {
  if (GTK_IS_LIST_BOX_ROW(row)) NameRow(row);
}

}  // namespace

void NameFileChooserParts(wxFileCtrl* chooser) {
  if (!chooser || !chooser->m_widget) return;
  GtkWidget* files = FileListOf(chooser);
  if (files) {
    SetName(files, kPcFileListName);
    if (GtkWidget* scroller = gtk_widget_get_parent(files); GTK_IS_SCROLLED_WINDOW(scroller)) SetName(scroller, kPcFileListName);
  }
  ForEachWidget(chooser->m_widget, [](GtkWidget* w) {
    if (GTK_IS_PLACES_SIDEBAR(w)) {
      SetName(w, kPlacesName);
    } else if (GTK_IS_LIST_BOX(w)) {
      if (!g_object_get_data(G_OBJECT(w), "quillet-rows-named")) {
        g_object_set_data(G_OBJECT(w), "quillet-rows-named", w);
        g_signal_connect_after(w, "add", G_CALLBACK(OnRowAdded), nullptr);
      }
    } else if (GTK_IS_LIST_BOX_ROW(w)) {
      NameRow(w);
    } else if (GTK_IS_COMBO_BOX(w)) {
      // The type box: the box and its button, which is what takes the focus.
      ForEachWidget(w, [](GtkWidget* part) {
        if (GTK_IS_COMBO_BOX(part) || GTK_IS_TOGGLE_BUTTON(part)) SetName(part, kFileTypeName);
      });
    } else if (GTK_IS_PANED(w)) {
      // A split pane's position is no news to the user, yet a screen reader
      // says it ("156") each time the list inside takes the focus: the pane
      // is presented as the plain container it is.
      SetName(w, kPcBrowserName);
      if (AtkObject* acc = gtk_widget_get_accessible(w)) atk_object_set_role(acc, ATK_ROLE_FILLER);
      // Its accessible also reports a new value at every layout (dozens in a
      // send), which only crowds the screen reader's queue: those reports go.
      g_signal_handlers_disconnect_matched(w, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                           g_signal_lookup("size-allocate", GTK_TYPE_WIDGET), 0, nullptr, nullptr,
                                           nullptr);
    } else if (GTK_IS_SCROLLED_WINDOW(w) && Unnamed(w)) {
      SetName(w, kPcBrowserName);
    }
  });
}

}  // namespace ui
