#include "ui/ProgressDlg.h"

#include <malloc.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>

#include "resources/ids.h"
#include "ui/Focus.h"
#include "ui/Labels.h"

namespace ui {
namespace {

constexpr int kAnimationId = 1021;
constexpr int kTextId = 1019;
constexpr int kBarId = 1018;

// A batch leaves its freed memory scattered in the heap, where the C library
// keeps it: a window taking hand-off after hand-off for a whole session would
// grow with every send. Once the batch's window is hidden or really deleted
// (at the end of an idle round), that memory goes back to the system.
void TrimHeapWhenIdle() {
  static bool pending = false, deletedSince = false;
  static bool bound = false;
  if (!wxTheApp) return;
  if (!bound) {
    bound = true;
    wxTheApp->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
      event.Skip();
      if (!pending) return;
      if (!deletedSince) {  // windows closed with Destroy go after this round
        deletedSince = true;
        event.RequestMore();
        return;
      }
      pending = deletedSince = false;
      malloc_trim(0);
    });
  }
  pending = true;
  deletedSince = false;
}

// Keeps the owner disabled while the dialog is open and enables it
// afterwards. The dialog is either the factory's kept one (`inUse` set while
// this lives; hidden at the end) or one of its own (deleted at the end).
class OwnedProgress : public app::ProgressWindow {
 public:
  // The focus is remembered before the owner is disabled, which drops it.
  // An owner that was already disabled (by an operation this one is nested
  // in) is left so at the end: the outer operation enables it.
  OwnedProgress(wxWindow* owner, CProgressDlg* dialog, bool* inUse)
      : owner_(owner), enableAtEnd_(owner && owner->IsEnabled()), focusBack_(owner), dialog_(dialog), inUse_(inUse) {
    if (inUse_) *inUse_ = true;
    if (owner_) owner_->Disable();
  }
  ~OwnedProgress() override {
    if (enableAtEnd_) owner_->Enable();
    if (inUse_) {
      dialog_->Finish();
      *inUse_ = false;
    } else {
      dialog_->Destroy();
    }
    TrimHeapWhenIdle();
    focusBack_.Restore();
  }
  bool Update(int position, int range) override { return dialog_->Update(position, range); }
  bool WasCancelled() const override { return dialog_->WasCancelled(); }
  void SetText(const std::string& text) override { dialog_->SetText(text); }
  void SetCaption(const std::string& caption) override { dialog_->SetCaption(caption); }

 private:
  wxWindow* owner_;
  bool enableAtEnd_;
  FocusReturn focusBack_;
  CProgressDlg* dialog_;
  bool* inUse_;
};

// How long one Update may run pending events: enough for repaints and the
// screen reader's questions, short enough that a flood never stalls the work.
constexpr long kPumpBudgetMs = 50;

}  // namespace

CProgressDlg::CProgressDlg(wxWindow* owner) : owner_(owner), frameTimer_(this) {}

CProgressDlg::~CProgressDlg() { frameTimer_.Stop(); }

std::vector<wxBitmap> CProgressDlg::AnimationFrames() {
  // A page travelling from the PC on the left to the device on the right.
  std::vector<wxBitmap> frames;
  for (int i = 0; i < 9; ++i) {
    wxBitmap bmp(260, 40, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 40, 40), 2));
    dc.SetBrush(wxBrush(wxColour(200, 215, 235)));
    dc.DrawRectangle(4, 6, 40, 28);     // the PC
    dc.DrawRoundedRectangle(216, 4, 40, 32, 5);  // the device
    dc.SetBrush(wxBrush(wxColour(255, 250, 220)));
    int x = 50 + i * 18;
    dc.DrawRectangle(x, 10, 16, 20);    // the page on its way
    dc.SelectObject(wxNullBitmap);
    frames.push_back(bmp);
  }
  return frames;
}

bool CProgressDlg::Create() {
  if (!wxDialog::Create(owner_, res::IDD_PROGRESS, caption_.empty() ? wxString("Progress...") : caption_,
                        wxDefaultPosition, wxDefaultSize, wxCAPTION)) {
    return false;
  }
  MarkAsDialog(this);
  frames_ = AnimationFrames();
  auto* top = new wxBoxSizer(wxVERTICAL);
  animation_ = new wxStaticBitmap(this, kAnimationId, frames_.front());
  top->Add(animation_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
  text_ = new PlainText(this, kTextId, wxString(), wxDefaultPosition, wxSize(300, -1), wxST_NO_AUTORESIZE);
  top->Add(text_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  bar_ = new wxGauge(this, kBarId, 100);
  NameForScreenReader(bar_, "Progress");
  row->Add(bar_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");
  cancel_->SetDefault();
  row->Add(cancel_, 0);
  top->Add(row, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  if (!showCancel_) cancel_->Hide();
  // Escape reaches the Cancel handler even when the button is hidden.
  SetEscapeId(wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CProgressDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_TIMER, &CProgressDlg::OnFrame, this);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE || e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
      model_.Cancel();
      return;
    }
    e.Skip();
  });
  ShowOverOwner();
  return true;
}

void CProgressDlg::Restart(const std::string& caption, bool cancelVisible) {
  SetCaption(caption);
  showCancel_ = cancelVisible;
  if (!bar_) {  // never created: made now, as a new window
    Create();
    return;
  }
  model_ = app::ProgressModel();
  if (caption_.empty()) SetTitle("Progress...");
  cancel_->Show(showCancel_);
  text_->SetLabel(wxString());
  bar_->SetRange(100);
  bar_->SetValue(0);
  bar_->Show();
  frame_ = 0;
  animation_->SetBitmap(frames_.front());
  Layout();
  ShowOverOwner();
}

void CProgressDlg::Finish() {
  frameTimer_.Stop();
  Hide();
}

void CProgressDlg::ShowOverOwner() {
  frameTimer_.Start(200);  // 5 frames a second, looping
  if (owner_) CentreOnParent();
  else CentreOnScreen();
  Show();
  if (showCancel_) cancel_->SetFocus();
}


bool CProgressDlg::Update(int position, int range) {
  app::ProgressModel::Bar bar = model_.Update(position, range);
  if (bar.changed && bar_) {
    bar_->SetRange(bar.range > 0 ? bar.range : 1);
    bar_->SetValue(std::min(bar.position, bar_->GetRange()));
    if (bar_->IsShown() != bar.visible) {
      bar_->Show(bar.visible);
      Layout();
    }
  }
  // Let what is pending run, without waiting for more, within the budget.
  // Without a running loop (a send from the command line) one is made for it.
  wxStopWatch spent;
  auto pump = [&spent](wxEventLoopBase& loop) {
    while (loop.Pending() && spent.Time() < kPumpBudgetMs) loop.Dispatch();
  };
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    pump(*loop);
  } else {
    wxGUIEventLoop own;
    wxEventLoopActivator active(&own);
    pump(own);
  }
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  return model_.GoOn();
}

void CProgressDlg::SetText(const std::string& text) {
  if (text_) text_->SetLabel(wxString::FromUTF8(text.c_str()));
}

void CProgressDlg::SetCaption(const std::string& caption) {
  caption_ = wxString::FromUTF8(caption.c_str());
  if (GetHandle()) SetTitle(caption_);
}

void CProgressDlg::OnCancel(wxCommandEvent&) { model_.Cancel(); }

void CProgressDlg::OnFrame(wxTimerEvent&) {
  if (frames_.empty() || !animation_) return;
  frame_ = (frame_ + 1) % frames_.size();
  animation_->SetBitmap(frames_[frame_]);
}

ProgressDialogFactory::~ProgressDialogFactory() {
  // Hidden and idle here (no operation outlives the factory): deleted at once,
  // unless the owner, whose child it is, already took it along.
  delete kept_.get();
}

std::unique_ptr<app::ProgressWindow> ProgressDialogFactory::Open(const std::string& caption, bool cancelVisible) {
  CProgressDlg* dialog = kept_.get();
  if (dialog && !keptInUse_) {
    dialog->Restart(caption, cancelVisible);
  } else {
    dialog = new CProgressDlg(owner_);
    dialog->SetCancelVisible(cancelVisible);
    dialog->SetCaption(caption);
    dialog->Create();
    if (!kept_) kept_ = dialog;
  }
  bool isKept = dialog == kept_.get();
  return std::make_unique<OwnedProgress>(owner_, dialog, isKept ? &keptInUse_ : nullptr);
}

}  // namespace ui
