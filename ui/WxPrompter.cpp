/*
 * Shows modal message boxes through wx and turns the pressed button into a PromptResult. StyleOf
 * picks a stock button set, Show relabels it for the retry kinds, and ResultOf maps the stock ids
 * back, so the three must agree on each button kind. Around the modal call, Show disables other
 * windows, then undoes this and returns the focus once the user has answered.
 */
#include "ui/WxPrompter.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "resources/strings.h"
#include "ui/Focus.h"

namespace ui {
namespace {

// GTK names a message box by its kind ("Question"); a screen reader should
// hear the box's own caption. The box's GTK window exists only inside
// ShowModal, so its name is set when GTK shows it.
struct CaptionNamer {
  explicit CaptionNamer(const wxString& caption) : caption_(caption.utf8_str()) {
    signal_ = g_signal_lookup("show", GTK_TYPE_WIDGET);
    hook_ = g_signal_add_emission_hook(signal_, 0, &OnShow, this, nullptr);
  }
  // The hook holds a raw pointer to this object, so it must go before the object does; a later
  // show signal would otherwise read a dead caption.
  ~CaptionNamer() { g_signal_remove_emission_hook(signal_, hook_); }
  static gboolean OnShow(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
    // An emission hook runs for the show signal of every widget, so anything that is not a message
    // box passes through unnamed.
    if (GTK_IS_MESSAGE_DIALOG(object)) {
      if (AtkObject* acc = gtk_widget_get_accessible(GTK_WIDGET(object))) {
        atk_object_set_name(acc, static_cast<CaptionNamer*>(data)->caption_.c_str());
      }
    }
    return TRUE;  // stay for the next box
  }
  std::string caption_;
  guint signal_ = 0;
  gulong hook_ = 0;
};

// Windows travel through ResolveMessageOwner as plain numbers; no window is 0, and Window turns it
// back into null.
long Handle(wxWindow* w) { return static_cast<long>(reinterpret_cast<intptr_t>(w)); }
wxWindow* Window(long h) { return reinterpret_cast<wxWindow*>(static_cast<intptr_t>(h)); }

long StyleOf(const core::PromptOptions& o) {
  long style = 0;
  switch (o.buttons) {
    case core::PromptButtons::Ok: style = wxOK; break;
    case core::PromptButtons::OkCancel: style = wxOK | wxCANCEL; break;
    case core::PromptButtons::YesNo: style = wxYES_NO; break;
    case core::PromptButtons::YesNoCancel: style = wxYES_NO | wxCANCEL; break;
    case core::PromptButtons::RetryCancel: style = wxOK | wxCANCEL; break;
    // Abort, Retry and Ignore borrow Yes, No and Cancel in that order: pressing Retry ends the box
    // with wxID_NO, which ResultOf reads as Retry.
    case core::PromptButtons::AbortRetryIgnore: style = wxYES_NO | wxCANCEL; break;
  }
  switch (o.icon) {
    case core::PromptIcon::Information: style |= wxICON_INFORMATION; break;
    case core::PromptIcon::Warning: style |= wxICON_WARNING; break;
    case core::PromptIcon::Error: style |= wxICON_ERROR; break;
    case core::PromptIcon::Question: style |= wxICON_QUESTION; break;
    case core::PromptIcon::None: break;
  }
  if (o.defaultButton == 1) style |= (o.buttons == core::PromptButtons::YesNo ? wxNO_DEFAULT : wxCANCEL_DEFAULT);
  if (o.defaultButton == 2) style |= wxCANCEL_DEFAULT;
  return style;
}

core::PromptResult ResultOf(int code, core::PromptButtons buttons) {
  using core::PromptButtons;
  using core::PromptResult;
  if (buttons == core::PromptButtons::RetryCancel) return code == wxID_OK ? core::PromptResult::Retry : core::PromptResult::Cancel;
  if (buttons == core::PromptButtons::AbortRetryIgnore) {
    return code == wxID_YES ? core::PromptResult::Abort : code == wxID_NO ? core::PromptResult::Retry : core::PromptResult::Ignore;
  }
  switch (code) {
    case wxID_OK: return core::PromptResult::Ok;
    case wxID_YES: return core::PromptResult::Yes;
    case wxID_NO: return core::PromptResult::No;
    default: return core::PromptResult::Cancel;
  }
}

}  // namespace

core::PromptResult WxPrompter::Show(const std::string& text, const core::PromptOptions& options) {
  wxWindow* normal = mainWindow_ ? wxGetTopLevelParent(mainWindow_) : nullptr;
  wxWindow* active = wxGetActiveWindow();
  core::MessageOwner owner = core::ResolveMessageOwner(Handle(normal), Handle(active), options.foreground);
  wxString caption = wxString::FromUTF8(options.caption.empty() ? res::AppTitle().c_str() : options.caption.c_str());
  // The box disables the windows under it, which drops their focus: it goes
  // back to where the user was once the box is answered.
  FocusReturn back(active ? active : normal);
  wxMessageDialog box(Window(owner.owner), wxString::FromUTF8(text.c_str()), caption, StyleOf(options));
  if (options.buttons == core::PromptButtons::RetryCancel) box.SetOKCancelLabels("&Retry", wxID_CANCEL);
  if (options.buttons == core::PromptButtons::AbortRetryIgnore) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  // This comes before the wxWindowDisabler, which leaves alone a window it finds already disabled;
  // so this one stays disabled until the explicit Enable below.
  if (Window(owner.disableDuringBox)) Window(owner.disableDuringBox)->Disable();
  // Declared outside the block so the answer outlives it. Leaving the block removes the caption
  // hook and enables the other windows again, which must precede Restore because a disabled window
  // cannot take the focus.
  int code;
  {
    // Every other window of the program is disabled while the box is open.
    wxWindowDisabler disabler(&box);
    if (options.foreground) box.Raise();
    CaptionNamer named(caption);
    code = box.ShowModal();
  }
  if (Window(owner.disableDuringBox)) Window(owner.disableDuringBox)->Enable();
  back.Restore();
  return ResultOf(code, options.buttons);
}

void WxPrompter::Beep() { wxBell(); }

}  // namespace ui
