#include "ui/DisconnectNoticeDlg.h"

#include <gtk/gtk.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "resources/ids.h"
#include "ui/Labels.h"

namespace ui {

CDisconnectNoticeDlg::CDisconnectNoticeDlg(wxWindow* owner, const std::string& caption, const std::string& text)
    // A caption bar only: no close box, no buttons.
    : wxDialog(owner, res::IDD_PLEASE_DISCONNECT, wxString::FromUTF8(caption.c_str()), wxDefaultPosition,
               wxDefaultSize, wxCAPTION) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  text_ = new PlainText(this, wxID_ANY, wxString::FromUTF8(text.c_str()));
  // The text takes the focus, so a screen reader speaks it as the notice
  // appears and the user can read it again with the arrow keys.
  if (auto* label = GTK_LABEL(text_->GetHandle())) {
    // GTK wraps the lines, so the text a screen reader gets stays whole.
    gtk_label_set_line_wrap(label, TRUE);
    gtk_label_set_max_width_chars(label, 44);
    gtk_label_set_selectable(label, TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(label), TRUE);
  }
  text_->InvalidateBestSize();
  top->Add(text_, 1, wxEXPAND | wxALL, 12);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  // The dialog's own client area must not take the focus from the text.
  gtk_widget_set_can_focus(m_wxwindow, FALSE);
  SetEscapeId(wxID_NONE);  // Escape and Enter are handled below
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_ESCAPE:
        End(app::DisconnectNoticeEnd::Escape);
        return;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        End(app::DisconnectNoticeEnd::Enter);
        return;
      default:
        event.Skip();
    }
  });
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
    event.Skip();
    gtk_widget_grab_focus(GTK_WIDGET(text_->GetHandle()));
  });
}

app::DisconnectNoticeEnd CDisconnectNoticeDlg::Run() {
  if (gone_) return app::DisconnectNoticeEnd::DeviceGone;
  // Once shown, the text takes the focus again in case the window took it.
  CallAfter([this] { gtk_widget_grab_focus(GTK_WIDGET(text_->GetHandle())); });
  ShowModal();
  return end_;
}

void CDisconnectNoticeDlg::DeviceGone() {
  gone_ = true;
  End(app::DisconnectNoticeEnd::DeviceGone);
}

void CDisconnectNoticeDlg::End(app::DisconnectNoticeEnd how) {
  if (!IsModal()) return;
  end_ = how;
  EndModal(how == app::DisconnectNoticeEnd::Enter ? wxID_OK : wxID_CANCEL);
}

}  // namespace ui
