// Where the controls of the skinned windows sit, and so how large each skin bitmap is drawn: a window's
// background is its client area, its title bars run to the right end of its close button, and every
// picture of a control (buttons, label pictures, the pictures under scrolling texts) has the size of
// the control that shows it. Client pixels, except the frame buttons, which are in window pixels.
// The CD detail settings and file conversion dialogs are placed here where their templates leave it open.
#pragma once

#include <span>

namespace app::resources::skins {

// An id has meaning only together with its window: 1142 has one place in the player and another in
// the playlist. Frame buttons carry id 0 and are told apart by their position in the table. A
// bitmap named at several places has the same size at each, as IMAGE_HDD is 32 x 32 in four
// windows, so a size changed at one place must be changed at the others.
struct Place {
    int id;  // control id; -1 for a template label
    int x, y, width, height;
    // The bitmaps drawn at this place's size, comma-separated; null when the control draws itself.
    const char* bitmaps = nullptr;
};

// The spans own nothing; they refer to the constant tables below, which last as long as the
// program. The first frame place sets the width of the bars, so a window needs at least its close
// button there.
struct Window {
    const char* window;      // the window class
    const char* background;  // the client area's bitmap
    const char* bars;        // its title bars, comma-separated (active, inactive; by mode for the progress)
    int width, height;       // of the background
    int barHeight;
    std::span<const Place> frame;     // close button first, then minimise and help; window pixels
    std::span<const Place> controls;  // client pixels
};

// Title bars hold their 18 x 16 frame buttons two pixels in from the top (the playlist window four).
inline constexpr int kBarHeight = 20;
// The frame tables write 18 and 16 out, so changing these constants does not move or resize a
// button. Two pixels above and below give 2 + 16 + 2 = kBarHeight; the playlist's four give its
// 24.
inline constexpr int kFrameButtonWidth = 18;
inline constexpr int kFrameButtonHeight = 16;

// Drop-down lists are placed with their list open; closed they show one line.
inline constexpr int kDropDownHeight = 120;
// Use this height, not the 120 written in the tables, to judge whether a closed list clears the
// control below it. Check-out's 1021 starts at 43 and ends closed at 43 + 24 = 67, exactly where
// 1022 begins; open, it reaches 163 and covers 1022.
inline constexpr int kDropDownClosedHeight = 24;

// Neighbouring string literals join, so the argument must be a literal: "BTN_MIN" gives the single
// string "BTN_MIN_U,BTN_MIN_D,BTN_MIN_F,BTN_MIN_G". The commas are inside the quotes, so the
// result fills the one bitmaps field of a Place.
#define ORVELLA_FRAME_STATES(name) name "_U," name "_D," name "_F," name "_G"
// The fourth name ends in _X instead of _G. The bitmap names decide which macro fits, not where
// the button sits: client buttons of the player and playlist use the frame form. Names outside
// both patterns, such as GUI_STOP_BUTTONU or BTN_03FORMAT_U_NEW, are written out in full.
#define ORVELLA_BUTTON_STATES(name) name "_U," name "_D," name "_F," name "_X"

// The buttons stand 20 pixels apart, leaving two between neighbours: minimise ends at 554 + 18 =
// 572 and close starts at 574. The other windows have a close button alone.
inline constexpr Place kPlayerFrame[] = {
    {0, 574, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")},
    {0, 554, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_MIN")},
    {0, 534, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_HELP")},
};

// Many of these places touch, so resizing one means moving its neighbours. The lower row runs 67,
// 97, 127, 206, 236, each x being the last one plus its width (127 + 79 = 206). The two right-hand
// columns start at 443 and 443 + 73 = 516, with rows 30 pixels apart.
inline constexpr Place kPlayerControls[] = {
    {1156, 12, 9, 25, 27, "#1753,#1755,#1754,#2031"},
    {1157, 12, 36, 25, 27, "#2039,#2035,#2033,#2034"},
    {1158, 12, 63, 25, 27, "#2036,#2032,#2037,#2038"},
    {1004, 67, 97, 30, 30, "GUI_STOP_BUTTONU,GUI_STOP_BUTTOND,GUI_STOP_BUTTONF,GUI_STOP_BUTTONG"},
    {1155, 97, 97, 30, 30, ORVELLA_FRAME_STATES("BTN_PAUSE")},
    {1003, 127, 97, 79, 30, ORVELLA_FRAME_STATES("BTN_PLAY")},
    {1006, 206, 97, 30, 30, "GUI_PREVTRACKU,GUI_PREVTRACKD,GUI_PREVTRACKF,GUI_PREVTRACKG"},
    {1007, 236, 97, 30, 30, ORVELLA_FRAME_STATES("BTN_NEXTTRACK")},
    {1111, 296, 97, 30, 30, ORVELLA_FRAME_STATES("BTN_VOLDOWN")},
    {1110, 326, 98, 79, 29, "#741"},
    {1113, 408, 97, 30, 30, ORVELLA_FRAME_STATES("BTN_VOLUP")},
    {1105, 61, 64, 382, 29, "#737"},
    {1010, 443, 7, 73, 30, ORVELLA_FRAME_STATES("BTN_WEB")},
    {1112, 516, 7, 73, 30, ORVELLA_FRAME_STATES("BTN_REC")},
    {1032, 443, 37, 73, 30, ORVELLA_FRAME_STATES("BTN_REPMODE")},
    {1148, 516, 37, 73, 30, ORVELLA_FRAME_STATES("BTN_SDWRITE")},
    {1015, 443, 67, 73, 30, ORVELLA_FRAME_STATES("BTN_EXPAND")},
    {1150, 516, 67, 73, 30, ORVELLA_FRAME_STATES("BTN_FILECNV")},
    {1014, 443, 97, 73, 30, ORVELLA_FRAME_STATES("BTN_OPTION")},
    {1001, 516, 97, 73, 30, ORVELLA_FRAME_STATES("BTN_QUIT")},
    {1143, 126, 11, 180, 12, "STC_PLAYLIST_SCROLL"},
    {1142, 126, 27, 180, 12, "STC_KYOKU_SCROLL"},
    {1151, 126, 43, 180, 12, "STC_ARTIST_SCROLL"},
    {1144, 388, 28, 40, 14},
    {1147, 356, 45, 72, 14},
    {1149, 346, 45, 10, 14, "NUM_MINUS,NUM_PLUS"},
    {1164, 336, 12, 19, 12, "TXT_MODE_PLAY,TXT_MODE_STOP,TXT_MODE_PAUSE"},
    {1162, 74, 11, 44, 15, "STC_PLAYLIST"},
    {1169, 74, 27, 44, 15, "STC_KYOKU"},
    {1170, 74, 43, 44, 15, "STC_ARTIST"},
    {1171, 339, 27, 37, 15, "STC_KYOKUNO"},
    {1146, 361, 12, 67, 15, "STC_REPEATBASE,STC_1REPEAT,STC_ALLREPEAT,STC_RANDOM"},
};

// The y of 4 goes with this window's taller bar of 24 pixels.
inline constexpr Place kPlaylistFrame[] = {{0, 578, 4, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// 1141, 1142 and 1143 share one rectangle, so two of them visible together would cover each other.
// The last button ends at 515 + 76 = 591, in line with the right edge of 1003 at 238 + 353.
inline constexpr Place kPlaylistControls[] = {
    {1002, 9, 9, 221, 199},
    {1003, 238, 9, 353, 199},
    {1141, 337, 214, 76, 27, ORVELLA_FRAME_STATES("BTN_DELETE")},
    {1142, 337, 214, 76, 27, ORVELLA_FRAME_STATES("BTN_CHECKIN")},
    {1143, 337, 214, 76, 27, ORVELLA_FRAME_STATES("BTN_PCIDOU")},
    {1139, 418, 214, 76, 27, ORVELLA_FRAME_STATES("BTN_TAG")},
    {1160, 515, 214, 76, 27, ORVELLA_FRAME_STATES("BTN_EXIT")},
};

inline constexpr Place kProgressFrame[] = {{0, 304, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// Id 2 is the standard IDCANCEL. 1032 and 1033 each list several pictures for one 32 x 32 spot, so
// a picture added there is drawn at that size too.
inline constexpr Place kProgressControls[] = {
    {2, 127, 143, 76, 27, ORVELLA_BUTTON_STATES("BTN_01TYUUSI")},
    {1032, 44, 33, 32, 32, "IMAGE_CD,IMAGE_HDD,IMAGE_MP3WAV"},
    {1033, 254, 33, 32, 32, "IMAGE_HDD,IMAGE_SD_CARD"},
    {1047, 94, 114, 194, 22},
    {1046, 94, 86, 194, 22},
    {1050, 82, 33, 166, 32},
    {1036, 84, 9, 180, 17, "STC_01ACTION"},
    {1037, 84, 67, 163, 17, "STC_01REMAIN"},
    {1034, 10, 91, 43, 11, "STC_01SONGCNT"},
    {1035, 10, 119, 43, 11, "STC_01TOTALCNT"},
};

inline constexpr Place kCheckOutFrame[] = {{0, 714, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// The lists 1018 and 1019 form two halves with the same top and height, both ending at 93 + 227 =
// 320, just above the buttons at 327. The open list of 1020 reaches over 1018, but closed it ends
// at 65 + 24 = 89, clear of it.
inline constexpr Place kCheckOutControls[] = {
    {1042, 644, 404, 76, 27, ORVELLA_BUTTON_STATES("BTN_04TOJIRU")},
    {1025, 339, 327, 76, 27, ORVELLA_BUTTON_STATES("BTN_04KIRIKAE")},
    {1037, 29, 327, 76, 27, ORVELLA_BUTTON_STATES("BTN_04SENTAKU")},
    {1038, 29, 356, 76, 27, ORVELLA_BUTTON_STATES("BTN_04KAIJYO")},
    {1039, 551, 404, 76, 27, ORVELLA_BUTTON_STATES("BTN_04JIKKOU")},
    {1026, 22, 22, 32, 32, "IMAGE_HDD"},
    {1027, 436, 22, 32, 32, "IMAGE_SD_CARD"},
    {1018, 26, 93, 392, 227},
    {1019, 440, 93, 274, 227},
    {1020, 276, 65, 142, 120},
    {1021, 572, 43, 142, 120},
    {1022, 572, 67, 142, 22},
    {1003, 583, 328, 132, 24},
    {1004, 583, 356, 132, 24},
};

inline constexpr Place kCheckInFrame[] = {{0, 434, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// The two template labels share the id -1, so a search by id cannot tell them apart. Each is
// centred on the field to its right: 332 + 8 and 328 + 12 both give 340.
inline constexpr Place kCheckInControls[] = {
    {1037, 29, 327, 76, 27, ORVELLA_BUTTON_STATES("BTN_06SENTAKU")},
    {1038, 29, 356, 76, 27, ORVELLA_BUTTON_STATES("BTN_06KAIJYO")},
    {1000, 271, 404, 76, 27, ORVELLA_BUTTON_STATES("BTN_06JIKKOU")},
    {1042, 364, 404, 76, 27, ORVELLA_BUTTON_STATES("BTN_06TOJIRU")},
    {1031, 22, 22, 32, 32, "IMAGE_CD_SD"},
    {1003, 217, 328, 132, 24},
    {1004, 217, 356, 132, 24},
    {1005, 26, 93, 408, 223},
    {-1, 110, 332, 104, 16},  // "C/Oに必要な容量"
    {-1, 110, 360, 104, 16},  // "SDの空き容量"
};

inline constexpr Place kSettingsFrame[] = {{0, 514, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// The open list of 1016 runs from 135 to 255, across 1017 and 1018, while closed it ends at 159.
// Ids 1 and 2 are the standard IDOK and IDCANCEL. The bottom buttons are 93 pixels apart, which
// leaves 17 between them.
inline constexpr Place kSettingsControls[] = {
    {1013, 41, 52, 246, 19},
    {1012, 302, 52, 139, 19},
    {1019, 41, 72, 246, 19},
    {1014, 302, 72, 199, 19},
    {1015, 165, 104, 256, 24},
    {1000, 432, 103, 76, 27, ORVELLA_BUTTON_STATES("BTN_03SANSYOU2")},
    {1016, 165, 135, 162, 120},
    {1001, 339, 134, 169, 27, ORVELLA_BUTTON_STATES("BTN_03SYOUSAI")},
    {1017, 165, 212, 256, 24},
    {1002, 432, 211, 76, 27, ORVELLA_BUTTON_STATES("BTN_03SANSYOU")},
    {1018, 165, 243, 256, 24},
    {1004, 432, 242, 76, 27, ORVELLA_BUTTON_STATES("BTN_03DEFAULT")},
    {1020, 165, 311, 102, 24},
    {1064, 324, 336, 139, 19},
    {1058, 339, 382, 169, 27, ORVELLA_BUTTON_STATES("BTN_03CDDBSYOUSAI")},
    {1005, 114, 382, 169, 27, "BTN_03FORMAT_U_NEW,BTN_03FORMAT_D_NEW,BTN_03FORMAT_F_NEW,BTN_03FORMAT_X_NEW"},
    {1, 246, 423, 76, 27, ORVELLA_BUTTON_STATES("BTN_03OK")},
    {2, 339, 423, 76, 27, ORVELLA_BUTTON_STATES("BTN_03CANCEL")},
    {3, 432, 423, 76, 27, ORVELLA_BUTTON_STATES("BTN_03TEKIYOU")},
};

inline constexpr Place kDetailFrame[] = {{0, 294, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// The fields follow their order on screen, not their ids. From 1101 down, heights alternate
// between 18 and 19 with one pixel between rows (135 + 18 = 153, next at 154), so a changed height
// shifts the rows below it. 1057 stands to the left of 1162 on the same row, at 291.
inline constexpr Place kDetailControls[] = {
    {1100, 140, 25, 158, 20},
    {1156, 140, 47, 158, 20},
    {1096, 140, 79, 158, 20},
    {1104, 140, 101, 158, 20},
    {1101, 140, 135, 158, 18},
    {1102, 140, 154, 158, 19},
    {1103, 140, 174, 158, 18},
    {1159, 140, 193, 158, 19},
    {1160, 140, 213, 158, 18},
    {1158, 140, 232, 158, 19},
    {1157, 140, 252, 158, 18},
    {1161, 140, 271, 158, 19},
    {1162, 140, 291, 158, 18},
    {1163, 140, 310, 158, 19},
    {1057, 62, 291, 64, 18},
    {1109, 36, 352, 76, 27, ORVELLA_BUTTON_STATES("BTN_10HENSYUU")},
    {1, 129, 352, 76, 27, ORVELLA_BUTTON_STATES("BTN_10OK")},
    {2, 208, 352, 76, 27, ORVELLA_BUTTON_STATES("BTN_10CANCEL")},
};

inline constexpr Place kCddbSettingsFrame[] = {{0, 415, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// Buttons 1, 2 and 3 reuse the settings window's BTN_03 bitmaps and so must keep the same 76 x 27
// size as there. Buttons 5, 4 and 3 form a column at x 337.
inline constexpr Place kCddbSettingsControls[] = {
    {1059, 175, 52, 90, 20},
    {1063, 50, 84, 180, 19},
    {1060, 110, 108, 170, 20},
    {1061, 340, 108, 30, 20},
    {1062, 270, 183, 90, 20},
    {5, 337, 210, 76, 27, ORVELLA_BUTTON_STATES("BTN_11SAKUJYO")},
    {4, 337, 281, 76, 27, ORVELLA_BUTTON_STATES("BTN_11SETUZOKU")},
    {1, 157, 330, 76, 27, ORVELLA_BUTTON_STATES("BTN_03OK")},
    {2, 247, 330, 76, 27, ORVELLA_BUTTON_STATES("BTN_03CANCEL")},
    {3, 337, 330, 76, 27, ORVELLA_BUTTON_STATES("BTN_03TEKIYOU")},
};

// The close button ends at 317 + 18 = 335, the width of this window's background.
inline constexpr Place kCdDetailSettingsFrame[] = {{0, 317, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// Its template leaves the places open; the skin's labels 1050-1055 sit left of these.
inline constexpr Place kCdDetailSettingsControls[] = {
    {1029, 190, 40, 64, 22},
    {1030, 254, 40, 17, 22},
    {1022, 190, 70, 64, 22},
    {1023, 254, 70, 17, 22},
    {1048, 190, 100, 121, 120},
    {1049, 190, 130, 121, 120},
    {1027, 24, 164, 260, 19},
    {1028, 24, 186, 260, 19},
    {1000, 145, 222, 76, 27, ORVELLA_BUTTON_STATES("BTN_02JIDOUSAN")},
    {1001, 233, 222, 76, 27, ORVELLA_BUTTON_STATES("BTN_02HYOUJUN")},
    {1, 59, 266, 76, 27, ORVELLA_BUTTON_STATES("BTN_02OK")},
    {2, 146, 266, 76, 27, ORVELLA_BUTTON_STATES("BTN_02CANCEL")},
    {3, 233, 266, 76, 27, ORVELLA_BUTTON_STATES("BTN_02TEKIYOU")},
};

inline constexpr Place kRecordFrame[] = {{0, 574, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// Each half keeps a common right edge: 1000, 1004, 1052 and 1051 end at 288, and 1001, 1008, 1009
// and 1007 at 574. The open list of 1007 reaches 352 + 120 = 472, over the labels and 1013 but
// still above the bottom buttons at 474.
inline constexpr Place kRecordControls[] = {
    {1000, 26, 124, 262, 221},
    {1001, 312, 124, 262, 221},
    {1004, 146, 53, 142, 120},
    {1052, 146, 77, 142, 22},
    {1051, 146, 99, 142, 22},
    {1008, 432, 74, 142, 120},
    {1009, 432, 98, 142, 22},
    {1007, 416, 352, 158, 120},
    {1013, 311, 426, 140, 19},
    {1011, 29, 352, 76, 27, ORVELLA_BUTTON_STATES("BTN_07SENTAKU")},
    {1012, 29, 381, 76, 27, ORVELLA_BUTTON_STATES("BTN_07KAIJYO")},
    {1010, 209, 352, 76, 27, ORVELLA_BUTTON_STATES("BTN_07HYOUJI")},
    {1014, 29, 474, 76, 27, "BTN_07SOUSIN_N,BTN_07SOUSIN_P,BTN_07SOUSIN_F,BTN_07SOUSIN_D"},
    {1017, 411, 474, 76, 27, ORVELLA_BUTTON_STATES("BTN_07JIKKOU")},
    {1042, 504, 474, 76, 27, ORVELLA_BUTTON_STATES("BTN_07TOJIRU")},
    {1015, 22, 22, 32, 32, "IMAGE_CD"},
    {1016, 308, 22, 32, 32, "IMAGE_HDD"},
    {1038, 504, 390, 69, 11, "STC_07PCUSE"},
    {1039, 504, 407, 69, 11, "STC_07PCEMPTY"},
    {1040, 504, 429, 69, 11, "STC_07SDUSE"},
    {1041, 504, 446, 69, 11, "STC_07SDEMPTY"},
};

inline constexpr Place kFileConvertFrame[] = {{0, 714, 2, 18, 16, ORVELLA_FRAME_STATES("BTN_CLOSE")}};

// Its template leaves the places open: the halves mirror the check-out dialog's.
inline constexpr Place kFileConvertControls[] = {
    {1035, 22, 22, 32, 32, "IMAGE_MP3WAV"},
    {1029, 106, 67, 232, 17, "STC_08REFERENCEFOLDER"},
    {1028, 342, 62, 76, 27, ORVELLA_BUTTON_STATES("BTN_08SANSYOU")},
    {1030, 26, 93, 392, 227},
    {1040, 29, 327, 76, 27, ORVELLA_BUTTON_STATES("BTN_08SENTAKU")},
    {1041, 29, 356, 76, 27, ORVELLA_BUTTON_STATES("BTN_08KAIJYO")},
    {1056, 130, 330, 200, 19},
    {1057, 130, 358, 200, 19},
    {1026, 436, 22, 32, 32, "IMAGE_HDD"},
    {1033, 572, 43, 142, 120},
    {1034, 572, 67, 142, 22},
    {1031, 440, 93, 274, 227},
    {1004, 556, 323, 158, 120},
    {1038, 645, 360, 69, 11, "STC_08PCUSE"},
    {1039, 645, 377, 69, 11, "STC_08PCEMPTY"},
    {1058, 551, 404, 76, 27, ORVELLA_BUTTON_STATES("BTN_08JIKKOU")},
    {1042, 644, 404, 76, 27, ORVELLA_BUTTON_STATES("BTN_08TOJIRU")},
};

#undef ORVELLA_FRAME_STATES
#undef ORVELLA_BUTTON_STATES

// Each row ties a window class to its bitmaps and its two tables. The sizes are plain numbers that
// nothing here checks, so a new background width also means moving the close button: in every row
// its x plus 18 equals the width, as 304 + 18 = 322 for the progress window. That window's eight
// bars are pairs of active and inactive, and share one size.
inline constexpr Window kWindows[] = {
    {"CPlayerDlg", "PLAYER_BASE", "PLAYER_BAR,PLAYER_GRAYDOWN", 592, 135, kBarHeight, kPlayerFrame, kPlayerControls},
    {"CPlaylistDlg", "PLAYLISTDLG_BASE", "PLAYLIST_BAR,PLAYLIST_GRAYDOWN", 596, 250, 24, kPlaylistFrame,
     kPlaylistControls},
    {"CTransferProgressDlg", "01RIPPROG_BASE",
     "01ROKUONBAR_U,01ROKUONBAR_X,01CHECKOUTBAR_U,01CHECKOUTBAR_X,01HENKANBAR_U,01HENKANBAR_X,01CHECKINBAR_U,"
     "01CHECKINBAR_X",
     322, 180, kBarHeight, kProgressFrame, kProgressControls},
    {"CCheckOutDlg", "04CHECKOUT_BASE", "04CHECKOUTBAR_U,04CHECKOUTBAR_X", 732, 445, kBarHeight, kCheckOutFrame,
     kCheckOutControls},
    {"CCheckInDlg", "06CHECKIN_BASE", "06CHECKINBAR_U,06CHECKINBAR_X", 452, 445, kBarHeight, kCheckInFrame,
     kCheckInControls},
    {"CSettingDlg", "03SETTEI_BASE_NEW", "03SETTEIBAR_U,03SETTEIBAR_X", 532, 464, kBarHeight, kSettingsFrame,
     kSettingsControls},
    {"CDetailDlg", "10DETAIL_BASE_EX", "10DETAILBAR_U,10DETAILBAR_X", 312, 392, kBarHeight, kDetailFrame,
     kDetailControls},
    {"CCDDBSettingDlg", "11CDDBSET_BASE", "11CDDBSETBAR_U,11CDDBSETBAR_X", 433, 371, kBarHeight, kCddbSettingsFrame,
     kCddbSettingsControls},
    {"CCDDetailSettingDlg", "02SYOUSAISET_BASE_NEW", "02SYOUSAISETBAR_U,02SYOUSAISETBAR_X", 335, 307, kBarHeight,
     kCdDetailSettingsFrame, kCdDetailSettingsControls},
    {"CRecordDlg", "07RECORD_BASE", "07ROKUONBAR_U,07ROKUONBAR_X", 592, 515, kBarHeight, kRecordFrame,
     kRecordControls},
    {"CFileConvertDlg", "08FILECONVERT_BASE", "08FILECONVERTBAR_U,08FILECONVERTBAR_X", 732, 445, kBarHeight,
     kFileConvertFrame, kFileConvertControls},
};

}  // namespace app::resources::skins
