#include "ui/Announce.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <wx/stattext.h>

#include <string>

namespace ui {
namespace {

// Long enough for a closing dialog's focus to come back (GTK tells it on an
// idle step), short enough to be heard as the answer to what the user did.
constexpr guint kSettleMs = 150;
// The description is put back after this, so that a later visit of the same
// control does not repeat an old result.
constexpr guint kClearMs = 1500;

// While no window of ours is active (a dialog is closing, the next one not
// yet up) the text waits, up to this many tries a settle time apart.
constexpr int kMaxTries = 20;

std::string pendingText;
guint deliverSource = 0;
int tries = 0;

struct Described {
  GWeakRef object;
  std::string original;  // a description the object had (GTK makes one of a tooltip)
  guint clearSource = 0;
  bool active = false;
} described;

GtkWidget* FocusedWidgetOfActiveWindow() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* focused = nullptr;
  for (GList* t = tops; t && !focused; t = t->next) {
    GtkWindow* window = GTK_WINDOW(t->data);
    if (gtk_window_is_active(window)) focused = gtk_window_get_focus(window);
  }
  g_list_free(tops);
  return focused;
}

// The object a screen reader takes as the user's place: in a list, the cell
// of the caret's line; elsewhere the focused control itself.
AtkObject* ObjectOfInterest() {
  GtkWidget* widget = FocusedWidgetOfActiveWindow();
  if (!widget) return nullptr;
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  if (!accessible) return nullptr;
  if (GTK_IS_TREE_VIEW(widget) && ATK_IS_TABLE(accessible)) {
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(widget), &path, &column);
    if (path) {
      int depth = 0;
      gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
      AtkObject* cell = nullptr;
      if (depth == 1) {
        int col = 0;
        if (column) {
          GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(widget));
          int index = 0;
          for (GList* c = columns; c; c = c->next) {
            if (c->data == column) break;
            if (gtk_tree_view_column_get_visible(GTK_TREE_VIEW_COLUMN(c->data))) ++index;
          }
          g_list_free(columns);
          col = index;
        }
        cell = atk_table_ref_at(ATK_TABLE(accessible), indices[0], col);
      }
      gtk_tree_path_free(path);
      if (cell) {
        g_object_unref(cell);  // the table keeps its cells
        return cell;
      }
    }
  }
  return accessible;
}

bool HasFocus(AtkObject* object) {
  AtkStateSet* states = atk_object_ref_state_set(object);
  bool focused = states && atk_state_set_contains_state(states, ATK_STATE_FOCUSED);
  if (states) g_object_unref(states);
  return focused;
}

gboolean OnClear(gpointer);

// Puts the object's own description back. A description of its own would be
// spoken again if it came back while the user is still there: then later.
void ClearDescription(bool mayWait) {
  if (described.clearSource) g_source_remove(described.clearSource);
  described.clearSource = 0;
  if (!described.active) return;
  GObject* object = G_OBJECT(g_weak_ref_get(&described.object));
  if (object && mayWait && !described.original.empty() && HasFocus(ATK_OBJECT(object))) {
    described.clearSource = g_timeout_add(kClearMs, OnClear, nullptr);
    g_object_unref(object);
    return;
  }
  described.active = false;
  if (object) {
    atk_object_set_description(ATK_OBJECT(object), described.original.c_str());
    g_object_unref(object);
  }
  g_weak_ref_set(&described.object, nullptr);
}

gboolean OnClear(gpointer) {
  described.clearSource = 0;
  ClearDescription(true);
  return G_SOURCE_REMOVE;
}

gboolean OnDeliver(gpointer) {
  AtkObject* object = ObjectOfInterest();
  if (!object && ++tries < kMaxTries) return G_SOURCE_CONTINUE;
  deliverSource = 0;
  tries = 0;
  std::string text;
  text.swap(pendingText);
  ClearDescription(false);
  if (!object || text.empty()) return G_SOURCE_REMOVE;
  // ATK tells nothing when a description is set for the first time, so an
  // object without one gets an empty one first.
  const char* own = atk_object_get_description(object);
  described.original = own ? own : "";
  if (!own) atk_object_set_description(object, "");
  atk_object_set_description(object, text.c_str());
  g_weak_ref_set(&described.object, object);
  described.active = true;
  described.clearSource = g_timeout_add(kClearMs, OnClear, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

void Announce(const wxString& text) {
  std::string utf8 = text.utf8_string();
  if (utf8.empty()) return;
  if (!pendingText.empty()) pendingText += " ";
  pendingText += utf8;
  if (deliverSource) g_source_remove(deliverSource);
  tries = 0;
  deliverSource = g_timeout_add(kSettleMs, OnDeliver, nullptr);
}

void ShowStatusLine(wxStaticText* line, const wxString& text) {
  if (!line) return;
  const wxString before = line->GetLabel();
  if (before == text) return;
  line->SetLabel(text);
  if (!before.empty()) Announce(text);
}

}  // namespace ui
