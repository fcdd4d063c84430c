// The common controls of the kit: "msctls_trackbar32", "msctls_updown32", "msctls_progress32",
// "tooltips_class32", "SysHeader32" and "SysListView32" (report view). They notify their parent with
// WM_NOTIFY records that begin with an NMHDR (and with WM_HSCROLL/WM_VSCROLL for the trackbar and the
// up-down control). The behaviour programs rely on is written down in platform/README.md.
#pragma once

#include "platform/controls/controls.h"
#include "platform/gdi/gdi_types.h"
#include "platform/input/input.h"
#include "platform/user/user_types.h"

// Gives programs the vocabulary for driving the controls: a class name to create one, style bits
// to shape it, messages to command it, and the codes and records it sends back. Control messages
// count up from WM_USER or from a control's own base, and a number means something only together
// with the window class it is sent to. Notification codes count down from zero as unsigned values,
// away from the small positive codes of WM_COMMAND. Records with a mask field carry only the
// members which that mask names, so the mask has to be set before the record is passed.
constexpr const char* TRACKBAR_CLASSA = "msctls_trackbar32";
constexpr const char* UPDOWN_CLASSA = "msctls_updown32";
constexpr const char* PROGRESS_CLASSA = "msctls_progress32";
constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";
constexpr const char* WC_HEADERA = "SysHeader32";
constexpr const char* WC_LISTVIEWA = "SysListView32";

// Notification codes shared by the common controls.
constexpr UINT NM_FIRST = 0;
// Unsigned subtraction wraps by definition, so with a 32-bit UINT this is 0xFFFFFFFE. Keep these
// codes in a UINT when comparing them; in a wider signed type they would no longer equal -2.
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
// The parent's result matters for this code: it is a set of CDRF_ bits that tells the control how
// to go on painting.
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;
constexpr UINT NM_RELEASEDCAPTURE = NM_FIRST - 16;

// Custom draw.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
// This is 0x00010001, which still contains the CDDS_PREPAINT bit. Compare the whole stage with ==,
// since a test with & would take an item's stage for that of the whole control.
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
// Added to an item stage, not sent alone: CDDS_ITEMPREPAINT | CDDS_SUBITEM is 0x00030001.
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
// The same bit as CDRF_NOTIFYITEMDRAW. The stage being answered decides the meaning: at
// CDDS_PREPAINT it asks for a notification per item, at CDDS_ITEMPREPAINT for one per subitem.
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_FOCUS = 0x0010;

// The NMHDR has to stay the first member, because the parent receives a pointer to it in lParam
// and casts that pointer to the full record once it knows the code.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    // A handler that selects another font into this DC answers CDRF_NEWFONT, so that the control
    // measures and draws with it.
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
// Extends NMCUSTOMDRAW by placing it first, so one pointer serves as NMHDR, NMCUSTOMDRAW or this
// record. The parent changes a row's colours by writing clrText and clrTextBk in place before it
// returns.
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

// Trackbar.
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
// Zero, so there is no bit to test: a trackbar is horizontal when TBS_VERT is absent.
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
// Shares its bit with TBS_TOP; TBS_VERT decides which of the two names applies.
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
constexpr DWORD TBS_NOTHUMB = 0x0080;
// Messages from WM_USER up are private to a window class. WM_USER + 1, for example, is
// TBM_GETRANGEMIN here, PBM_SETRANGE for a progress bar and TTM_ACTIVATE for a tool tip, so
// sending one to the wrong control runs a different command.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
constexpr UINT TBM_SETTHUMBLENGTH = WM_USER + 27;
constexpr UINT TBM_GETTHUMBLENGTH = WM_USER + 28;
// These codes arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL; the high word has
// room for a 16-bit position only.
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// Up-down.
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
// Both limits travel as 16-bit words in one lParam. Limits that do not fit go through
// UDM_SETRANGE32, which uses wParam and lParam in full.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETACCEL = WM_USER + 107;
constexpr UINT UDM_GETACCEL = WM_USER + 108;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
// Wraps to 0xFFFFFD2E. It is sent before the position moves, and a nonzero result from the parent
// stops the move.
constexpr UINT UDN_DELTAPOS = 0u - 722u;
struct NMUPDOWN {
    NMHDR hdr;
    // The position before the change; the proposed new one is iPos + iDelta.
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
// Passed as an array in ascending nSec. With {0, 1} and {2, 5}, a held arrow moves by 1 at first
// and by 5 once two seconds have passed.
struct UDACCEL {
    UINT nSec;  // from this many seconds of holding an arrow
    UINT nInc;  // each step moves this far
};

// Animation (frame strips, RT_FRAMESTRIP).
constexpr const char* ANIMATE_CLASSA = "SysAnimate32";
constexpr DWORD ACS_CENTER = 0x0001;
constexpr DWORD ACS_TRANSPARENT = 0x0002;
constexpr DWORD ACS_AUTOPLAY = 0x0004;
constexpr UINT ACM_OPENA = WM_USER + 100;
// The same number as UDM_SETRANGE, which is harmless only because the two go to different window
// classes.
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;

// Progress bar.
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
// Packs the low and high limits into the two words of lParam; PBM_SETRANGE32 takes limits wider
// than 16 bits.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
// Unlike the other progress bar messages, this one is not counted from WM_USER.
constexpr UINT PBM_SETBKCOLOR = 0x2001;
struct PBRANGE {
    int iLow;
    int iHigh;
};

// Tool tips.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
// With this flag uId holds a window handle instead of a number, and the tool is that whole window
// rather than the area in rect.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
// Lets the tip watch the tool window's mouse messages itself. Without it, the owner has to hand
// them over with TTM_RELAYEVENT.
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLINFOA = WM_USER + 8;
constexpr UINT TTM_SETTOOLINFOA = WM_USER + 9;
constexpr UINT TTM_GETTEXTA = WM_USER + 11;
constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTN_NEEDTEXTA = 0u - 520u;
// TTN_NEEDTEXTA, TTN_GETDISPINFOA and TTN_NEEDTEXT are one value, so a switch can have a case for
// only one of them.
constexpr UINT TTN_GETDISPINFOA = TTN_NEEDTEXTA;
constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
constexpr UINT TTN_SHOW = 0u - 521u;
constexpr UINT TTN_POP = 0u - 522u;
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;
// A marker that stands in for a text pointer and says that the text is to be asked for when
// needed. It has to be compared before the pointer is read, as it addresses no string. The cast
// through intptr_t widens -1 to the full pointer size. It is a macro because a constexpr value
// cannot be made with reinterpret_cast.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
// A tool is known by hwnd and uId together, so later messages about it must give the same pair as
// TTM_ADDTOOLA did.
struct TOOLINFOA {
    // The caller sets this to the size of the record before sending it.
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    // In client coordinates of hwnd.
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};
using TOOLINFO = TOOLINFOA;
using LPTOOLINFOA = TOOLINFOA*;
// The parent answers either by pointing lpszText at a string of its own, which must outlive the
// handler, or by copying the text into szText.
struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    // Holds 79 characters and the terminator; longer texts go through lpszText.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using NMTTDISPINFO = NMTTDISPINFOA;
using TOOLTIPTEXTA = NMTTDISPINFOA;
using LPNMTTDISPINFOA = NMTTDISPINFOA*;

// Header.
constexpr DWORD HDS_HORZ = 0x0000;
constexpr DWORD HDS_BUTTONS = 0x0002;
constexpr DWORD HDS_DRAGDROP = 0x0040;
constexpr DWORD HDS_FULLDRAG = 0x0080;
constexpr UINT HDI_WIDTH = 0x0001;
// The same bit as HDI_WIDTH, because both sizes use the one field cxy.
constexpr UINT HDI_HEIGHT = HDI_WIDTH;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_ORDER = 0x0080;
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
// The alignment is a two-bit number, not a set of flags. Mask with this and compare the result;
// HDF_LEFT is zero and would never show up in a test with &.
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_OWNERDRAW = 0x8000;
constexpr int HDF_STRING = 0x4000;
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_INSERTITEMA = HDM_FIRST + 1;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEMA = HDM_FIRST + 3;
constexpr UINT HDM_SETITEMA = HDM_FIRST + 4;
constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;
constexpr UINT HDM_HITTEST = HDM_FIRST + 6;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
constexpr UINT HDM_ORDERTOINDEX = HDM_FIRST + 15;
constexpr UINT HDM_GETORDERARRAY = HDM_FIRST + 17;
// The header's codes go down from here: HDN_ITEMCLICKA is 0 - 302, or 4294966994 in 32 bits.
constexpr UINT HDN_FIRST = 0u - 300u;
constexpr UINT HDN_ITEMCHANGINGA = HDN_FIRST - 0;
constexpr UINT HDN_ITEMCHANGEDA = HDN_FIRST - 1;
constexpr UINT HDN_ITEMCLICKA = HDN_FIRST - 2;
constexpr UINT HDN_DIVIDERDBLCLICKA = HDN_FIRST - 5;
constexpr UINT HDN_BEGINTRACKA = HDN_FIRST - 6;
constexpr UINT HDN_ENDTRACKA = HDN_FIRST - 7;
constexpr UINT HDN_TRACKA = HDN_FIRST - 8;
// Has a value of its own, HDN_FIRST - 21 against HDN_FIRST - 1 for HDN_ITEMCHANGEDA, so handling
// one name does not catch the other.
constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21;
constexpr UINT HDHT_NOWHERE = 0x0001;
constexpr UINT HDHT_ONHEADER = 0x0002;
constexpr UINT HDHT_ONDIVIDER = 0x0004;
struct HDITEMA {
    UINT mask;
    int cxy;
    // When an item is read, this is the caller's buffer and cchTextMax its size, including the
    // terminator.
    LPSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
using HDITEM = HDITEMA;
using LPHDITEMA = HDITEMA*;
// Both pointers belong to the caller: prc gives the space to share out, and pwpos receives the
// place the header should take in it.
struct HDLAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
};
// The caller fills pt; HDM_HITTEST writes flags and iItem.
struct HDHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
};
struct NMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMA* pitem;
};
using LPNMHEADERA = NMHEADERA*;

// List view (report view; the other views are not offered).
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
// The view is a number in these two bits. LVS_LIST (3) contains the bit of LVS_REPORT (1), so test
// (style & LVS_TYPEMASK) == LVS_REPORT.
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Extended styles overlap the window styles: LVS_EX_CHECKBOXES and LVS_SINGLESEL are both 0x0004.
// They therefore go through LVM_SETEXTENDEDLISTVIEWSTYLE, not through the window's style.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x0002;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Moves an image number into bits 12 to 15, the field of LVIS_STATEIMAGEMASK: 2 becomes 0x2000.
// Only 0 to 15 fit; 16 would give 0x10000, outside the mask.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// Column masks are numbered apart from item masks: LVCF_TEXT is 0x0004, which in an LVITEMA would
// mean LVIF_PARAM.
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_BELOW = 0x0200;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
// This gives 0x0010, a bit of its own next to LVHT_ONITEMSTATEICON. LVHT_ONITEM is 0x000E, so a
// point above the rows does not pass for a hit on an item.
constexpr UINT LVHT_ABOVE = 0x0008 << 1;
constexpr UINT LVHT_BELOW = 0x0020;
constexpr UINT LVHT_TORIGHT = 0x0040;
constexpr UINT LVHT_TOLEFT = 0x0080;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
// Negative, so it cannot be mistaken for a width in pixels.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_EDITLABELA = LVM_FIRST + 23;
constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
// The comparison function, a PFNLVCOMPARE, is given the lParam values of two rows and the caller's
// own value, not row indexes. Rows need telling lParam values for the order to mean anything.
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;
constexpr UINT LVM_FINDITEMA = LVM_FIRST + 13;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVN_FIRST = 0u - 100u;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_BEGINLABELEDITA = LVN_FIRST - 5;
constexpr UINT LVN_ENDLABELEDITA = LVN_FIRST - 6;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVN_BEGINLABELEDIT = LVN_BEGINLABELEDITA;
constexpr UINT LVN_ENDLABELEDIT = LVN_ENDLABELEDITA;
constexpr UINT ODT_LISTVIEW = 102;

// One record serves for reading and writing; iItem and iSubItem choose the cell, with subitem 0
// being the row's first text.
struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Names the state bits that count. With state LVIS_SELECTED and stateMask LVIS_SELECTED |
    // LVIS_FOCUSED, a row is selected and loses the focus; bits outside the mask stay as they are.
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LVITEM = LVITEMA;
using LPLVITEMA = LVITEMA*;
using LV_ITEM = LVITEMA;
struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
using LVCOLUMN = LVCOLUMNA;
using LV_COLUMN = LVCOLUMNA;
struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;
// The flags choose what is compared: LVFI_STRING uses psz, LVFI_PARAM uses lParam.
struct LVFINDINFOA {
    UINT flags;
    LPCSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
// A row has just become selected when uNewState contains LVIS_SELECTED and uOldState does not;
// looking at the new state alone also catches changes of other bits.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
using NM_LISTVIEW = NMLISTVIEW;
// Begins with the same fields in the same order as NMLISTVIEW and adds the key flags at the end.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
// For LVN_ENDLABELEDITA, a null item.pszText means that the edit was cancelled.
struct NMLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
};
using LV_DISPINFO = NMLVDISPINFOA;
using NMLVDISPINFO = NMLVDISPINFOA;
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

// What the list view paints a row's check box with: state image 1 unchecked, 2 checked.
BOOL ListView_GetCheckState(HWND list, int item);
// In terms of item state, checked is INDEXTOSTATEIMAGEMASK(2), or 0x2000, and unchecked is 0x1000.
void ListView_SetCheckState(HWND list, int item, BOOL check);

BOOL InitCommonControls();

namespace platform::controls {

// Sends a WM_NOTIFY from a control to its parent: fills the header (sender, its id, the code) and
// answers the parent's result (0 without a parent).
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);

}  // namespace platform::controls
