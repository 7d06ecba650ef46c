#pragma once
// Where the keyboard focus is, down to the GTK widget: wx knows only its own
// windows, not the parts of the file chooser or the tree inside a list box.
// A modal step (a message box, a progress window, a dialog) disables the
// window under it, and GTK then drops that window's focus; FocusReturn gives
// it back to where the user was.
#include <functional>

#include <wx/weakref.h>
#include <wx/window.h>

class wxFileCtrl;
class wxListBox;
typedef struct _GtkWidget GtkWidget;

namespace ui {

// The widget with the focus inside the top-level window of `window`; null when none.
GtkWidget* FocusedWidget(wxWindow* window);
// True when `widget` is the control's own widget or lies inside it.
bool IsWithin(GtkWidget* widget, wxWindow* control);
// The file chooser's list of files (the view the user arrows through); null when not found.
GtkWidget* FileListOf(wxFileCtrl* chooser);

// Gives the focus to a control, or to the first part of it that takes the
// focus (a combo box takes it on its button).
void GiveFocus(wxWindow* control);

// GTK tells a screen reader which line holds a list's caret only when the
// caret moves while the list has the focus: a list whose caret was put
// before it took the focus is announced without its line. From now on the
// caret's line is told each time the list takes the focus.
void SayCaretLineOnFocus(wxListBox* list);

// Every dialog and message box of the program asks to be the active window
// once it is on screen. A window manager may otherwise give the focus back
// to the window under it (when a menu closes at the same moment), and the
// keys then go to a disabled window. Installed once for the process.
void ActivateNewDialogs();

class FocusReturn {
 public:
  // Remembers the focus of the top-level window of `window` (may be null: nothing to give back).
  explicit FocusReturn(wxWindow* window);
  ~FocusReturn();
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;

  // Used when the remembered widget is gone or cannot take the focus now.
  void SetFallback(std::function<void()> fallback) { fallback_ = std::move(fallback); }
  // Activates the window again and gives the focus back.
  void Restore();

 private:
  wxWeakRef<wxWindow> topLevel_;  // null once that window is gone
  struct Weak;
  Weak* widget_ = nullptr;
  std::function<void()> fallback_;
};

}  // namespace ui
