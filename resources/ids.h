#pragma once
// Control, command and dialog numbers of the program's windows. They are
// also the wx window ids of the controls.
namespace res {

// Dialogs.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_PROGRESS = 131;
inline constexpr int IDD_FILE_PROPERTIES = 134;
inline constexpr int IDD_NEW_FOLDER = 135;
inline constexpr int IDD_SECTIONS = 143;

// Accelerators and menus.
inline constexpr int IDR_ACCELERATORS = 132;
inline constexpr int IDR_DEVICE_MENU = 133;

// Controls of the main window.
inline constexpr int IDC_PREVIEW = 1001;
inline constexpr int IDC_STATUS = 1004;
inline constexpr int IDC_ABOUT = 1006;
inline constexpr int IDC_HELP = 1007;
inline constexpr int IDC_DEVICE_LIST = 1008;
inline constexpr int IDC_DEVICE_FOLDER = 1016;
inline constexpr int IDC_OPTIONS = 1022;
inline constexpr int IDC_FAVOURITES = 1050;
inline constexpr int IDC_QUEUED = 1059;
inline constexpr int IDC_CLOSE = 2;
inline constexpr int IDC_SEND = 1;

// Controls of the "Sections" page of the options.
inline constexpr int IDC_USE_SECTIONS = 1034;
inline constexpr int IDC_SECTION_LIST = 1035;
inline constexpr int IDC_SECTION_EDIT = 1036;
inline constexpr int IDC_SECTION_INSERT = 1037;
inline constexpr int IDC_SECTION_UP = 1038;
inline constexpr int IDC_SECTION_DOWN = 1039;
inline constexpr int IDC_SECTION_REMOVE = 1040;
inline constexpr int IDC_SECTION_COUNT = 1041;

// Commands.
inline constexpr int ID_PROPERTIES = 32771;
inline constexpr int ID_FOCUS_PC_LIST = 32772;
inline constexpr int ID_NEW_FOLDER = 32774;
inline constexpr int ID_DELETE = 32775;
inline constexpr int ID_REFRESH = 32777;
inline constexpr int ID_ESCAPE = 32778;
inline constexpr int ID_FASTER = 32781;
inline constexpr int ID_SLOWER = 32782;
inline constexpr int ID_NORMAL_SPEED = 32783;
inline constexpr int ID_PLAY_AGAIN = 32784;
inline constexpr int ID_RETRIEVE = 32785;
inline constexpr int ID_MARK_SYNCHRONIZED = 32786;
inline constexpr int ID_MARK_NOT_SYNCHRONIZED = 32787;
inline constexpr int ID_SEND_AUDIO = 32788;
inline constexpr int ID_FORWARD_2S = 32789;
inline constexpr int ID_BACK_2S = 32790;
inline constexpr int ID_BACK_30S = 32791;
inline constexpr int ID_FORWARD_30S = 32792;

// wx keeps window and menu ids below 32768, and the commands above lie over
// that limit: menus and buttons carry the command moved down by this offset,
// into a range no control or wx standard id uses.
inline constexpr int kCommandIdOffset = 20000;
inline constexpr int kFirstCommand = ID_PROPERTIES;
inline constexpr int kLastCommand = ID_FORWARD_30S;

// The wx id of a command (control numbers are their own wx ids).
constexpr int WxIdOfCommand(int command) {
  return command >= kFirstCommand && command <= kLastCommand ? command - kCommandIdOffset : command;
}
// The command of a wx id.
constexpr int CommandOfWxId(int id) {
  return id >= kFirstCommand - kCommandIdOffset && id <= kLastCommand - kCommandIdOffset ? id + kCommandIdOffset : id;
}

// The range dialogs of talking books and audio books (their status line in
// the audio dialog is IDC_STATUS).
inline constexpr int IDD_BOOK_RANGE = 145;
inline constexpr int IDD_AUDIO_RANGE = 148;
inline constexpr int IDD_PLEASE_DISCONNECT = 150;
inline constexpr int IDC_RANGE_FROM = 1047;
inline constexpr int IDC_RANGE_THROUGH = 1048;
inline constexpr int IDC_RANGE_STATUS = 1049;
inline constexpr int IDC_AUDIO_START = 1066;
inline constexpr int IDC_AUDIO_LENGTH = 1067;
inline constexpr int IDC_AUDIO_FILE = 1068;

// The Advanced Audio Options dialog.
inline constexpr int IDD_AUDIO_OPTIONS = 149;
inline constexpr int IDC_COMPRESS_TIME = 1070;
inline constexpr int IDC_TIME_SCALE = 1071;
inline constexpr int IDC_COMPRESS_PAUSES = 1072;
inline constexpr int IDC_PAUSE_PERCENT = 1073;
inline constexpr int IDC_MIN_PAUSE = 1074;

}  // namespace res
