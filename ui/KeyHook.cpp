/*
 * Lets a top-level window judge its key presses before GTK passes them to any widget. A GTK key
 * event is turned into a KeyChord and given to the handler, whose answer decides whether GTK goes
 * on with the key. The hook must be destroyed before the window object it points to.
 */
#include "ui/KeyHook.h"

#include <cctype>

#include <gtk/gtk.h>
#include <wx/defs.h>
#include <wx/window.h>

namespace ui {
namespace {

int WxKeyOf(guint keyval) {
  guint upper = gdk_keyval_to_upper(keyval);
  // Shift and Caps Lock make no difference: 'e' and 'E' both give 69, the code of 'E'.
  if ((upper >= GDK_KEY_A && upper <= GDK_KEY_Z) || (upper >= GDK_KEY_0 && upper <= GDK_KEY_9)) return static_cast<int>(upper);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return WXK_F1 + static_cast<int>(keyval - GDK_KEY_F1);
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return WXK_RETURN;
    case GDK_KEY_Escape: return WXK_ESCAPE;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return WXK_DELETE;
    case GDK_KEY_BackSpace: return WXK_BACK;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return WXK_SPACE;
    case GDK_KEY_Menu: return WXK_MENU;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return WXK_UP;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return WXK_DOWN;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return WXK_PAGEUP;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return WXK_PAGEDOWN;
    // 0 means no chord: OnWindowEvent then leaves the key to GTK without asking the handler.
    default: return 0;
  }
}

// Runs before the window's own key handling and before the focused widget.
gboolean OnWindowEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  if (event->type != GDK_KEY_PRESS) return FALSE;
  const GdkEventKey& key = event->key;
  KeyChord chord;
  chord.key = WxKeyOf(key.keyval);
  if (chord.key == 0) return FALSE;
  chord.alt = key.state & GDK_MOD1_MASK;
  chord.ctrl = key.state & GDK_CONTROL_MASK;
  chord.shift = key.state & GDK_SHIFT_MASK;
  // TRUE ends GTK's handling of the event, so the focused widget never gets the key.
  return static_cast<KeyHook*>(data)->Handle(chord) ? TRUE : FALSE;
}

}  // namespace

char MnemonicLetter(const std::string& label) {
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      // Steps over the pair, or its second "&" would count as a marker: "R&&D &Go" gives 'G', not
      // 'D'.
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(label[i + 1])));
  }
  return 0;
}

KeyHook::KeyHook(wxWindow* topLevel, std::function<bool(const KeyChord&)> handler)
    : topLevel_(topLevel), handler_(std::move(handler)) {
  // GTK keeps the bare `this`, so the destructor has to disconnect it.
  connection_ = g_signal_connect(topLevel_->m_widget, "event", G_CALLBACK(OnWindowEvent), this);
}

KeyHook::~KeyHook() {
  if (connection_ && topLevel_->m_widget) g_signal_handler_disconnect(topLevel_->m_widget, connection_);
}

}  // namespace ui
