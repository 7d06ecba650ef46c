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
  ~CaptionNamer() { g_signal_remove_emission_hook(signal_, hook_); }
  static gboolean OnShow(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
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

long Handle(wxWindow* w) { return static_cast<long>(reinterpret_cast<intptr_t>(w)); }
wxWindow* Window(long h) { return reinterpret_cast<wxWindow*>(static_cast<intptr_t>(h)); }

long StyleOf(const app::PromptOptions& o) {
  long style = 0;
  switch (o.buttons) {
    case app::PromptButtons::Ok: style = wxOK; break;
    case app::PromptButtons::OkCancel: style = wxOK | wxCANCEL; break;
    case app::PromptButtons::YesNo: style = wxYES_NO; break;
    case app::PromptButtons::YesNoCancel: style = wxYES_NO | wxCANCEL; break;
    case app::PromptButtons::RetryCancel: style = wxOK | wxCANCEL; break;
    case app::PromptButtons::AbortRetryIgnore: style = wxYES_NO | wxCANCEL; break;
  }
  switch (o.icon) {
    case app::PromptIcon::Information: style |= wxICON_INFORMATION; break;
    case app::PromptIcon::Warning: style |= wxICON_WARNING; break;
    case app::PromptIcon::Error: style |= wxICON_ERROR; break;
    case app::PromptIcon::Question: style |= wxICON_QUESTION; break;
    case app::PromptIcon::None: break;
  }
  if (o.defaultButton == 1) style |= (o.buttons == app::PromptButtons::YesNo ? wxNO_DEFAULT : wxCANCEL_DEFAULT);
  if (o.defaultButton == 2) style |= wxCANCEL_DEFAULT;
  return style;
}

app::PromptResult ResultOf(int code, app::PromptButtons buttons) {
  using app::PromptButtons;
  using app::PromptResult;
  if (buttons == PromptButtons::RetryCancel) return code == wxID_OK ? PromptResult::Retry : PromptResult::Cancel;
  if (buttons == PromptButtons::AbortRetryIgnore) {
    return code == wxID_YES ? PromptResult::Abort : code == wxID_NO ? PromptResult::Retry : PromptResult::Ignore;
  }
  switch (code) {
    case wxID_OK: return PromptResult::Ok;
    case wxID_YES: return PromptResult::Yes;
    case wxID_NO: return PromptResult::No;
    default: return PromptResult::Cancel;
  }
}

}  // namespace

app::PromptResult WxPrompter::Show(const std::string& text, const app::PromptOptions& options) {
  wxWindow* normal = mainWindow_ ? wxGetTopLevelParent(mainWindow_) : nullptr;
  wxWindow* active = wxGetActiveWindow();
  app::MessageOwner owner = app::ResolveMessageOwner(Handle(normal), Handle(active), options.foreground);
  wxString caption = wxString::FromUTF8(options.caption.empty() ? res::AppTitle().c_str() : options.caption.c_str());
  // The box disables the windows under it, which drops their focus: it goes
  // back to where the user was once the box is answered.
  FocusReturn back(active ? active : normal);
  wxMessageDialog box(Window(owner.owner), wxString::FromUTF8(text.c_str()), caption, StyleOf(options));
  if (options.buttons == app::PromptButtons::RetryCancel) box.SetOKCancelLabels("&Retry", wxID_CANCEL);
  if (options.buttons == app::PromptButtons::AbortRetryIgnore) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  if (Window(owner.disableDuringBox)) Window(owner.disableDuringBox)->Disable();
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
