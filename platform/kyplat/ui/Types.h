/*
 * Supplies the vocabulary the window code shares: geometry, the structs that messages point to,
 * helpers that pack two 16-bit values into one parameter, and the numeric constants for messages,
 * styles, codes and keys. What makeWParam and makeLParam pack, loWord, hiWord, xOf and yOf take
 * apart again. It holds no state, and every function is a pure calculation.
 */
#ifndef KP_UI_TYPES_H
#define KP_UI_TYPES_H

#include <cstdint>
#include <string>

namespace kp::ui {

// The forward declaration is enough for the pointer in NMHDR.
class Window;

// Message parameters keep the widths the window code expects of them.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point &) const = default;
};

// right and bottom lie just outside the area, so a width is a plain difference and neighbours can
// share an edge value.
struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    // With left = 2 and right = 30, x = 2 is inside and x = 30 is not, so a point on a shared edge
    // belongs to one neighbour only. An empty or inverted rectangle contains nothing.
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect &) const = default;
};

// The placement of a window, as a host fills it in for a tool window.
struct WINDOWPLACEMENT
{
    // Three 4-byte fields, two 8-byte points and a 16-byte rectangle make up the 44.
    uint32_t length = 0; // 44 when filled in
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    Point minPosition;
    Point maxPosition;
    Rect normalPosition;
};

// The header of a WM_NOTIFY message.
struct NMHDR
{
    // Window::notify fills in all three fields, overwriting what the caller put there.
    Window *hwndFrom = nullptr;
    uintptr_t idFrom = 0;
    int32_t code = 0;
};

// TTN_NEEDTEXT: the owner fills in the tip's text.
struct NMTTDISPINFO
{
    // Keep this first: the message carries the header's address, from which a receiver gets back
    // to the whole struct.
    NMHDR hdr;
    std::string text;
};

// Both halves are cut to 16 bits: low 5 and high 0x0300 give 0x03000005.
constexpr WPARAM makeWParam(uint32_t low, uint32_t high)
{
    return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// Masking keeps a negative half from spilling into the other: (-3, 20) packs to 0x0014FFFD, which
// xOf and yOf read back as -3 and 20. Values outside the signed 16-bit range do not survive the
// trip.
constexpr LPARAM makeLParam(int32_t low, int32_t high)
{
    return static_cast<LPARAM>(static_cast<uint32_t>(low & 0xFFFF) | (static_cast<uint32_t>(high & 0xFFFF) << 16));
}
// Unsigned, so a packed -3 comes out as 65533; coordinates need xOf and yOf.
constexpr uint32_t loWord(uintptr_t value)
{
    return static_cast<uint32_t>(value & 0xFFFFu);
}
constexpr uint32_t hiWord(uintptr_t value)
{
    return static_cast<uint32_t>((value >> 16) & 0xFFFFu);
}
// Signed coordinates packed into an LPARAM.
constexpr int32_t xOf(LPARAM value)
{
    return static_cast<int16_t>(value & 0xFFFF);
}
constexpr int32_t yOf(LPARAM value)
{
    return static_cast<int16_t>((value >> 16) & 0xFFFF);
}

// Red takes the lowest byte: rgb(255, 128, 0) is 0x000080FF.
constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// Messages, numbered as window code knows them.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_DRAWITEM = 0x002B;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_HELP = 0x0053;
constexpr uint32_t WM_GETDLGCODE = 0x0087;
// The dispatcher in Ui.cpp treats 0x0100 to 0x0108 as keyboard messages and offers them to the
// dialog first, so a number in that range takes that route.
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
// The wheel: the high word of wParam holds the turn, 120 a notch away
// from the user (up), -120 towards.
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// The turn is signed: -120 sits in the high word as 0xFF88.
constexpr int32_t WHEEL_DELTA = 120;
constexpr uint32_t WM_USER = 0x0400;

// Window styles.
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000; // on a window with a caption, where no tab stop applies
constexpr uint32_t WS_THICKFRAME = 0x00040000;  // a sizing frame
// Includes the WS_BORDER bit, so a test for a caption must compare the whole mask; a nonzero
// result alone may mean just a border.
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CHILD = 0x40000000;

// Control styles (the low word of a control's style).
constexpr uint32_t BS_PUSHBUTTON = 0x0;
// The button kinds are numbers, not flags: BS_AUTOCHECKBOX (3) contains the bit of
// BS_DEFPUSHBUTTON (1), so compare the whole kind.
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t CBS_DROPDOWN = 0x0002;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
// Style bits have a meaning only together with the control's class: LBS_SORT and CBS_DROPDOWN are
// both 0x0002.
constexpr uint32_t LBS_NOTIFY = 0x0001;
constexpr uint32_t LBS_SORT = 0x0002;
constexpr uint32_t LBS_EXTENDEDSEL = 0x0800;

// Notification codes.
constexpr int32_t BN_CLICKED = 0;
constexpr int32_t EN_SETFOCUS = 0x0100;
constexpr int32_t EN_KILLFOCUS = 0x0200;
constexpr int32_t EN_CHANGE = 0x0300;
// Codes are unique only within one kind of control: 4 is CBN_KILLFOCUS from a combo box but
// LBN_SETFOCUS from a list box.
constexpr int32_t CBN_SELCHANGE = 1;
constexpr int32_t CBN_DBLCLK = 2;
constexpr int32_t CBN_SETFOCUS = 3;
constexpr int32_t CBN_KILLFOCUS = 4;
constexpr int32_t CBN_EDITCHANGE = 5;
constexpr int32_t CBN_DROPDOWN = 7;
constexpr int32_t CBN_CLOSEUP = 8;
constexpr int32_t CBN_SELENDOK = 9;
constexpr int32_t LBN_SELCHANGE = 1;
constexpr int32_t LBN_DBLCLK = 2;
constexpr int32_t LBN_SETFOCUS = 4;
constexpr int32_t LBN_KILLFOCUS = 5;
constexpr int32_t TTN_NEEDTEXT = -520;
// The negative codes travel in NMHDR::code, which keeps the sign that the 16-bit half of a
// WM_COMMAND parameter would lose.
constexpr int32_t TCN_SELCHANGE = -551;
constexpr int32_t TCN_SELCHANGING = -552;

// Answers of WM_GETDLGCODE.
constexpr uint32_t DLGC_WANTARROWS = 0x0001;
constexpr uint32_t DLGC_WANTTAB = 0x0002;
constexpr uint32_t DLGC_WANTALLKEYS = 0x0004;
constexpr uint32_t DLGC_HASSETSEL = 0x0008;
constexpr uint32_t DLGC_DEFPUSHBUTTON = 0x0010;
constexpr uint32_t DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr uint32_t DLGC_RADIOBUTTON = 0x0040;
constexpr uint32_t DLGC_WANTCHARS = 0x0080;
constexpr uint32_t DLGC_STATIC = 0x0100;
constexpr uint32_t DLGC_BUTTON = 0x2000;

// Virtual keys.
constexpr uint32_t VK_CANCEL = 0x03; // Control and C (Break)
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F2 = 0x71;
constexpr uint32_t VK_F4 = 0x73;

// Dialog answers and message-box types.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// A message-box type combines one value from each hex digit, for example MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2 = 0x124.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
// Equals MB_ICONERROR | MB_ICONQUESTION, so the icon digit has to be compared as a whole.
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;

} // namespace kp::ui

#endif
