#include "ui/Focus.h"
#include "ui/Announce.h"

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include <cstring>
#include <string>
#include <wx/filectrl.h>
#include <wx/listbox.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace ui {

struct FocusReturn::Weak {
  GWeakRef ref;
};

GtkWidget* FocusedWidget(wxWindow* window) {
  wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
  if (!top || !GTK_IS_WINDOW(top->m_widget)) return nullptr;
  return gtk_window_get_focus(GTK_WINDOW(top->m_widget));
}

bool IsWithin(GtkWidget* widget, wxWindow* control) {
  if (!widget || !control || !control->m_widget) return false;
  return widget == control->m_widget || gtk_widget_is_ancestor(widget, control->m_widget);
}

namespace {

// The chooser's files are the one tree view that is not in its side bar.
GtkWidget* FindTreeView(GtkWidget* widget) {
  if (GTK_IS_PLACES_SIDEBAR(widget)) return nullptr;
  if (GTK_IS_TREE_VIEW(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c && !found; c = c->next) found = FindTreeView(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

bool CanTakeFocus(GtkWidget* w) {
  return gtk_widget_get_realized(w) && gtk_widget_is_visible(w) && gtk_widget_is_sensitive(w) &&
         gtk_widget_get_can_focus(w);
}

}  // namespace

void GiveFocus(wxWindow* control) {
  GtkWidget* widget = control ? control->m_widget : nullptr;
  if (!widget) return;
  control->SetFocus();
  GtkWidget* focused = FocusedWidget(control);
  if (focused && IsWithin(focused, control)) return;
  if (gtk_widget_get_can_focus(widget)) gtk_widget_grab_focus(widget);
  else gtk_widget_child_focus(widget, GTK_DIR_TAB_FORWARD);
}

namespace {

// The caret's line of a focused list, told as GTK tells a caret that moves:
// the line's cell takes the focus and becomes the list's active line.
void SayCaretLine(wxListBox* list) {
  GtkTreeView* view = list->m_treeview;
  if (!view || !gtk_widget_has_focus(GTK_WIDGET(view))) return;
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(view, &path, nullptr);
  if (!path) return;
  const int line = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  AtkObject* table = gtk_widget_get_accessible(GTK_WIDGET(view));
  if (!ATK_IS_TABLE(table)) return;
  AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), line, 0);
  if (!cell) return;
  atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
  g_signal_emit_by_name(table, "active-descendant-changed", cell);
  g_object_unref(cell);
}

}  // namespace

void SayCaretLineOnFocus(wxListBox* list) {
  list->Bind(wxEVT_SET_FOCUS, [list](wxFocusEvent& event) {
    event.Skip();
    // After GTK's own handling of the focus, which may or may not tell it.
    list->CallAfter([list] { SayCaretLine(list); });
  });
}

namespace {

gboolean PresentLater(gpointer data) {
  auto* ref = static_cast<GWeakRef*>(data);
  if (auto* window = static_cast<GtkWidget*>(g_weak_ref_get(ref))) {
    if (gtk_widget_get_mapped(window) && !gtk_window_is_active(GTK_WINDOW(window))) {
      gtk_window_present_with_time(GTK_WINDOW(window), gtk_get_current_event_time());
    }
    g_object_unref(window);
  }
  g_weak_ref_clear(ref);
  delete ref;
  return G_SOURCE_REMOVE;
}

gboolean OnWindowMapped(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (GTK_IS_WINDOW(object) && gtk_window_get_transient_for(GTK_WINDOW(object)) &&
      gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL && gtk_window_get_modal(GTK_WINDOW(object))) {
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, object);
    g_idle_add(&PresentLater, ref);
  }
  return TRUE;
}

}  // namespace

namespace {

// How long a field waits before its text is selected: by then the screen
// reader has said the field's name and role.
constexpr guint kSelectAfterMs = 250;

// A field as it took the focus: selected later only if the user has not
// typed, moved or selected anything in it meanwhile.
struct FieldAtFocus {
  GWeakRef entry;
  std::string text;
  int caret = 0;
};

gboolean SelectFieldText(gpointer data) {
  auto* field = static_cast<FieldAtFocus*>(data);
  if (auto* entry = static_cast<GtkWidget*>(g_weak_ref_get(&field->entry))) {
    if (gtk_widget_has_focus(entry) && !field->text.empty() && field->text == gtk_entry_get_text(GTK_ENTRY(entry)) &&
        field->caret == gtk_editable_get_position(GTK_EDITABLE(entry)) &&
        !gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), nullptr, nullptr))
      gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    g_object_unref(entry);
  }
  g_weak_ref_clear(&field->entry);
  delete field;
  return G_SOURCE_REMOVE;
}

gboolean OnFocusIn(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (GTK_IS_ENTRY(object) && gtk_editable_get_editable(GTK_EDITABLE(object))) {
    auto* field = new FieldAtFocus;
    g_weak_ref_init(&field->entry, object);
    field->text = gtk_entry_get_text(GTK_ENTRY(object));
    field->caret = gtk_editable_get_position(GTK_EDITABLE(object));
    g_timeout_add(kSelectAfterMs, SelectFieldText, field);
  }
  return TRUE;  // stay installed
}

// The caret and selection of a field without the focus are not told to a
// screen reader. A field whose text the program sets (the Quillet Folder box
// after a folder is opened) moves its caret; Orca 43, when it reaches that
// report late, finds the field focused by then and takes the report as the
// user's arrival there: it says the text alone, and the real focus report
// that follows is dropped as already known, so the field's name is never said.
void (*entryNotifyOfGtk)(GObject*, GParamSpec*) = nullptr;

void NotifyUnlessCaretOfUnfocusedEntry(GObject* object, GParamSpec* property) {
  const bool caret = std::strcmp(property->name, "cursor-position") == 0 ||
                     std::strcmp(property->name, "selection-bound") == 0;
  if (caret && GTK_IS_WIDGET(object) && !gtk_widget_has_focus(GTK_WIDGET(object))) return;
  if (entryNotifyOfGtk) entryNotifyOfGtk(object, property);
}

void QuietCaretsOfUnfocusedEntries() {
  // Fields made later (spin buttons, search boxes) take this from the entry's class.
  auto* entryClass = static_cast<GtkWidgetAccessibleClass*>(g_type_class_ref(GTK_TYPE_ENTRY_ACCESSIBLE));
  if (!entryClass || entryClass->notify_gtk == NotifyUnlessCaretOfUnfocusedEntry) return;
  entryNotifyOfGtk = entryClass->notify_gtk;
  entryClass->notify_gtk = NotifyUnlessCaretOfUnfocusedEntry;
}

}  // namespace

void ActivateNewDialogs() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &OnWindowMapped, nullptr, nullptr);
  StartAnnouncements();
  // A field that selects its text as it takes the focus is announced by a
  // screen reader as the selected text alone, without its name: the text is
  // selected a moment later instead, once the name has been said.
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), 0, &OnFocusIn, nullptr, nullptr);
  QuietCaretsOfUnfocusedEntries();
}

GtkWidget* FileListOf(wxFileCtrl* chooser) { return chooser ? FindTreeView(chooser->m_widget) : nullptr; }

FocusReturn::FocusReturn(wxWindow* window) : topLevel_(window ? wxGetTopLevelParent(window) : nullptr) {
  widget_ = new Weak;
  g_weak_ref_init(&widget_->ref, FocusedWidget(topLevel_.get()));
}

FocusReturn::~FocusReturn() {
  g_weak_ref_clear(&widget_->ref);
  delete widget_;
}

void FocusReturn::Restore() {
  if (!topLevel_ || topLevel_->IsBeingDeleted() || !topLevel_->IsShown()) return;
  GtkWindow* window = GTK_WINDOW(topLevel_->m_widget);
  if (!gtk_window_is_active(window)) gtk_window_present(window);
  auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(&widget_->ref));
  if (widget && CanTakeFocus(widget) && gtk_widget_get_toplevel(widget) == topLevel_->m_widget) {
    gtk_widget_grab_focus(widget);
  } else if (fallback_) {
    fallback_();
  } else {
    gtk_widget_child_focus(topLevel_->m_widget, GTK_DIR_TAB_FORWARD);
  }
  if (widget) g_object_unref(widget);
}

}  // namespace ui
