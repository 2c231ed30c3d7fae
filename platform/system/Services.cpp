#include "platform/system/Services.h"

#include <iterator>

#include "platform/system/Threading.h"

namespace plat {

// The clipboard's part of the registry lives with TMemoryClipboard (graphics),
// which needs the bitmap.
std::atomic<TMessageService*> Services::FMessages{nullptr};
std::atomic<TUiDispatcher*> Services::FDispatcher{nullptr};
std::atomic<TDisplayService*> Services::FDisplay{nullptr};

void Services::Install(TMessageService* s) { FMessages = s; }
void Services::Install(TUiDispatcher* s) { FDispatcher = s; }
void Services::Install(TDisplayService* s) { FDisplay = s; }

TMessageService& Services::Messages() {
  static TScriptedMessages fallback;
  TMessageService* s = FMessages;
  return s ? *s : fallback;
}

TUiDispatcher& Services::Dispatcher() {
  static TPumpingDispatcher fallback;
  TUiDispatcher* s = FDispatcher;
  return s ? *s : fallback;
}

TDisplayService& Services::Display() {
  static TClassicDisplay fallback;
  TDisplayService* s = FDisplay;
  return s ? *s : fallback;
}

const char* MsgKindCaption(TMsgKind kind) {
  switch (kind) {
    case mkWarning: return "Warning";
    case mkError: return "Error";
    case mkInformation: return "Information";
    case mkConfirmation: return "Confirm";
    case mkCustom: return "Brixel";
  }
  return "";
}

TMsgResult MessageDlg(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  return Services::Messages().Show(kind, MsgKindCaption(kind), text, buttons);
}

TMsgResult TScriptedMessages::Show(TMsgKind kind, const std::string& caption, const std::string& text,
                                   TMsgButtons buttons) {
  Calls.push_back(TCall{kind, caption, text, buttons});
  if (Answers.empty()) return mrCancel;
  TMsgResult answer = Answers.front();
  Answers.pop_front();
  return answer;
}

bool TPumpingDispatcher::ProcessAllEvents() {
  TSyncQueue::ProcessPending();
  return !Quit;
}

TColor TClassicDisplay::SystemColor(int index) const {
  static constexpr TColor classic[] = {
      RGB(192, 192, 192),  // scroll bar
      RGB(0, 128, 128),    // desktop
      RGB(0, 0, 128),      // active caption
      RGB(128, 128, 128),  // inactive caption
      RGB(192, 192, 192),  // menu
      RGB(255, 255, 255),  // window
      RGB(0, 0, 0),        // window frame
      RGB(0, 0, 0),        // menu text
      RGB(0, 0, 0),        // window text
      RGB(255, 255, 255),  // caption text
      RGB(192, 192, 192),  // active border
      RGB(192, 192, 192),  // inactive border
      RGB(128, 128, 128),  // application workspace
      RGB(0, 0, 128),      // highlight
      RGB(255, 255, 255),  // highlight text
      RGB(192, 192, 192),  // button face
      RGB(128, 128, 128),  // button shadow
      RGB(128, 128, 128),  // grey text
      RGB(0, 0, 0),        // button text
      RGB(192, 192, 192),  // inactive caption text
      RGB(255, 255, 255),  // button highlight
      RGB(0, 0, 0),        // 3D dark shadow
      RGB(192, 192, 192),  // 3D light
      RGB(0, 0, 0),        // tooltip text
      RGB(255, 255, 225),  // tooltip background
  };
  if (index < 0 || index >= int(std::size(classic))) return clBlack;
  return classic[index];
}

}  // namespace plat
