#include "ui/Announce.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <wx/stattext.h>

#include <cstring>
#include <string>

namespace ui {
namespace {

// How often a waiting text looks whether it can be said.
constexpr guint kSettleMs = 150;
// How long the place must have stayed put: a closing dialog's focus comes
// back on an idle step, and the window tells it once more as it becomes
// active some 250 ms later. Short enough to be heard as the answer.
constexpr gint64 kQuietUs = 400 * 1000;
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

// True while a window of ours is active and has a focused control.
bool FocusIsInOurWindow() {
  GList* tops = gtk_window_list_toplevels();
  bool focused = false;
  for (GList* t = tops; t && !focused; t = t->next) {
    GtkWindow* window = GTK_WINDOW(t->data);
    focused = gtk_window_is_active(window) && gtk_window_get_focus(window);
  }
  g_list_free(tops);
  return focused;
}

// The object a screen reader takes as the user's place is the last one that
// told it "I have the focus", or the line a focused list then made active.
// The same ATK signals that reach the screen reader are watched here, so the
// text lands exactly where it listens (a list's cell, not the list).
GWeakRef lastFocused;
gint64 lastMoveUs = 0;  // when the place last moved
bool watching = false;

gboolean OnStateChange(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 3) return TRUE;
  GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  const char* state = g_value_get_string(&values[1]);
  if (ATK_IS_OBJECT(object) && state && strcmp(state, "focused") == 0 && g_value_get_boolean(&values[2]))
  {
    g_weak_ref_set(&lastFocused, object);
    lastMoveUs = g_get_monotonic_time();
  }
  return TRUE;
}

gboolean OnActiveDescendant(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  GObject* list = static_cast<GObject*>(g_value_get_object(&values[0]));
  gpointer child = g_value_get_pointer(&values[1]);
  GObject* focused = G_OBJECT(g_weak_ref_get(&lastFocused));
  // Only the list the user is in moves the place: the same list, or the list of the focused line.
  bool inList = focused && (focused == list || (ATK_IS_OBJECT(focused) && G_OBJECT(atk_object_get_parent(ATK_OBJECT(focused))) == list));
  if (focused) g_object_unref(focused);
  if (inList && child && ATK_IS_OBJECT(child)) {
    g_weak_ref_set(&lastFocused, G_OBJECT(child));
    lastMoveUs = g_get_monotonic_time();
  }
  return TRUE;
}

void WatchFocus() {
  if (watching) return;
  watching = true;
  g_weak_ref_init(&lastFocused, nullptr);
  atk_add_global_event_listener(OnStateChange, "ATK:AtkObject:state-change");
  atk_add_global_event_listener(OnActiveDescendant, "ATK:AtkObject:active-descendant-changed");
}

bool HasState(AtkObject* object, AtkStateType type) {
  AtkStateSet* states = atk_object_ref_state_set(object);
  bool has = states && atk_state_set_contains_state(states, type);
  if (states) g_object_unref(states);
  return has;
}

// A list that took the focus itself: the screen reader's place is the
// focused cell of the caret's line (the list keeps its cells alive).
AtkObject* FocusedCellOf(AtkObject* table) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(table));
  if (!widget || !GTK_IS_TREE_VIEW(widget) || !ATK_IS_TABLE(table)) return nullptr;
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(widget), &path, nullptr);
  if (!path) return nullptr;
  int depth = 0;
  const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
  const int row = depth == 1 ? indices[0] : -1;
  gtk_tree_path_free(path);
  if (row < 0) return nullptr;
  AtkObject* first = nullptr;
  AtkObject* focused = nullptr;
  const int columns = atk_table_get_n_columns(ATK_TABLE(table));
  for (int column = 0; column < columns && !focused; ++column) {
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, column);
    if (!cell) continue;
    g_object_unref(cell);
    if (!first) first = cell;
    if (HasState(cell, ATK_STATE_FOCUSED)) focused = cell;
  }
  return focused ? focused : first;
}

// The place, while a window of ours is active; null otherwise.
AtkObject* ObjectOfInterest() {
  if (!FocusIsInOurWindow()) return nullptr;
  GObject* object = G_OBJECT(g_weak_ref_get(&lastFocused));
  if (!object) return nullptr;
  g_object_unref(object);  // its owner keeps it alive for this step
  AtkObject* place = ATK_OBJECT(object);
  if (HasState(place, ATK_STATE_DEFUNCT)) return nullptr;
  if (GTK_IS_ACCESSIBLE(place) && ATK_IS_TABLE(place)) {
    if (AtkObject* cell = FocusedCellOf(place)) return cell;
  }
  return place;
}

bool HasFocus(AtkObject* object) { return HasState(object, ATK_STATE_FOCUSED); }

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
  // A focus that just came back (a dialog closed) moves on to the list's
  // line a moment later: the text waits until the place has stayed put.
  const bool settling = g_get_monotonic_time() - lastMoveUs < kQuietUs;
  AtkObject* object = settling ? nullptr : ObjectOfInterest();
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

void StartAnnouncements() { WatchFocus(); }

void Announce(const wxString& text) {
  WatchFocus();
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
  if (line->GetLabel() == text) return;
  line->SetLabel(text);
  if (line->IsShownOnScreen()) Announce(text);
}

}  // namespace ui
