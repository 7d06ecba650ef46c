#include "ui/Labels.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/listbox.h>

namespace ui {
namespace {

void NameWidgetTree(GtkWidget* widget, const char* name) {
  if (!widget) return;
  if (AtkObject* acc = gtk_widget_get_accessible(widget)) atk_object_set_name(acc, name);
  // Internal children too: a combo box's button is what takes the focus.
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) { NameWidgetTree(child, static_cast<const char*>(data)); },
        const_cast<char*>(name));
  }
}

gboolean FocusListView(GtkWidget*, gboolean, gpointer view) {
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return TRUE;
}

}  // namespace

void TieLabelToList(wxListBox* list) {
  g_signal_connect(list->GetHandle(), "mnemonic-activate", G_CALLBACK(FocusListView), list->m_treeview);
}

void NameForScreenReader(wxWindow* control, const wxString& labelText) {
  wxString name = wxStripMenuCodes(labelText);
  if (name.EndsWith(":")) name.RemoveLast();
  control->SetName(name);
  // wx's list box is a scrolled window around a tree view: the focus lands
  // on the inner view, so every widget of the control carries the name.
  NameWidgetTree(control->GetHandle(), name.utf8_str());
}

void RenameListForScreenReader(wxWindow* list, const wxString& name) {
  if (list->GetName() == name) return;
  list->SetName(name);
  GtkWidget* outer = list->GetHandle();
  if (AtkObject* acc = gtk_widget_get_accessible(outer)) atk_object_set_name(acc, name.utf8_str());
  if (GTK_IS_BIN(outer)) {
    if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(outer))) {
      if (AtkObject* acc = gtk_widget_get_accessible(view)) atk_object_set_name(acc, name.utf8_str());
    }
  }
}

void MarkAsStatusBar(wxWindow* label) {
  if (AtkObject* acc = gtk_widget_get_accessible(label->GetHandle())) atk_object_set_role(acc, ATK_ROLE_STATUSBAR);
}

void MarkAsDialog(wxWindow* dialog) {
  if (AtkObject* acc = gtk_widget_get_accessible(dialog->GetHandle())) atk_object_set_role(acc, ATK_ROLE_DIALOG);
}

wxSizer* OkCancelButtons(wxWindow* dialog) {
  auto* row = new wxStdDialogButtonSizer();
  auto* ok = new wxButton(dialog, wxID_OK, "OK");
  ok->SetDefault();
  row->AddButton(ok);
  row->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
  row->Realize();
  return row;
}

}  // namespace ui
