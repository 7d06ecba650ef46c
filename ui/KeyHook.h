#pragma once
// The window's own keys come first. GTK hands a key to the focused widget
// before the window's mnemonics and accelerators, and the file chooser keeps
// keys of its own (Alt+S search, Alt+D desktop, Alt+P places, Alt+R recent),
// so the window's mnemonics would never reach their controls from inside it.
// The hook sees every key press of the window before any widget does, as the
// message-filter hook of the window does on the original platform.
#include <functional>
#include <string>

class wxWindow;

namespace ui {

// One key press: a wx key code (letters upper case) and the modifiers.
struct KeyChord {
  int key = 0;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};

// The mnemonic of a label ("Fol&der" -> 'D'); 0 when it has none ("&&" is a plain "&").
char MnemonicLetter(const std::string& label);

class KeyHook {
 public:
  // `handler` returns true when it took the key; the key then goes nowhere else.
  KeyHook(wxWindow* topLevel, std::function<bool(const KeyChord&)> handler);
  ~KeyHook();
  KeyHook(const KeyHook&) = delete;
  KeyHook& operator=(const KeyHook&) = delete;

  bool Handle(const KeyChord& chord) { return handler_(chord); }

 private:
  wxWindow* topLevel_;
  unsigned long connection_ = 0;
  std::function<bool(const KeyChord&)> handler_;
};

}  // namespace ui
