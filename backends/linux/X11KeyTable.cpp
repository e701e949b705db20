/*
 * Translates between virtual key codes, X key symbols and evdev key codes, and between three
 * encodings of the modifiers. The key lookups scan one constant table and differ only in the
 * column they compare, with symbols first reduced to the form the table uses. The modifier
 * functions walk a second small table and collect the bits of the matching rows. Nothing here asks
 * the X server or keeps state; the layout in force is the concern of X11Keymap, which builds on
 * these lookups.
 */
#include "backends/linux/X11KeyTable.h"

#include <xcb/xproto.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/HotKeyService.h"
#include "platform/KeyEvent.h"

namespace tarvolen::linux_backend {

namespace {

// No value occurs twice within a column, so a lookup in either direction has one answer. A new row
// must keep to that: lookups stop at the first match, and a later duplicate would never be found.
// Symbols must be in the form `tableKeysym` returns, such as lower-case letters, or the search by
// symbol misses the row.
constexpr X11Key kTable[] = {
    // Letters.
    {0, XKB_KEY_a, 38},
    {1, XKB_KEY_s, 39},
    {2, XKB_KEY_d, 40},
    {3, XKB_KEY_f, 41},
    {4, XKB_KEY_h, 43},
    {5, XKB_KEY_g, 42},
    {6, XKB_KEY_z, 52},
    {7, XKB_KEY_x, 53},
    {8, XKB_KEY_c, 54},
    {9, XKB_KEY_v, 55},
    {11, XKB_KEY_b, 56},
    {12, XKB_KEY_q, 24},
    {13, XKB_KEY_w, 25},
    {14, XKB_KEY_e, 26},
    {15, XKB_KEY_r, 27},
    {16, XKB_KEY_y, 29},
    {17, XKB_KEY_t, 28},
    {31, XKB_KEY_o, 32},
    {32, XKB_KEY_u, 30},
    {34, XKB_KEY_i, 31},
    {35, XKB_KEY_p, 33},
    {37, XKB_KEY_l, 46},
    {38, XKB_KEY_j, 44},
    {40, XKB_KEY_k, 45},
    {45, XKB_KEY_n, 57},
    {46, XKB_KEY_m, 58},
    // Digits.
    {18, XKB_KEY_1, 10},
    {19, XKB_KEY_2, 11},
    {20, XKB_KEY_3, 12},
    {21, XKB_KEY_4, 13},
    {23, XKB_KEY_5, 14},
    {22, XKB_KEY_6, 15},
    {26, XKB_KEY_7, 16},
    {28, XKB_KEY_8, 17},
    {25, XKB_KEY_9, 18},
    {29, XKB_KEY_0, 19},
    // Punctuation; the ISO key beside the left Shift and the JIS yen key.
    {24, XKB_KEY_equal, 21},
    {27, XKB_KEY_minus, 20},
    {30, XKB_KEY_bracketright, 35},
    {33, XKB_KEY_bracketleft, 34},
    {39, XKB_KEY_apostrophe, 48},
    {41, XKB_KEY_semicolon, 47},
    {42, XKB_KEY_backslash, 51},
    {43, XKB_KEY_comma, 59},
    {44, XKB_KEY_slash, 61},
    {47, XKB_KEY_period, 60},
    {50, XKB_KEY_grave, 49},
    {10, XKB_KEY_less, 94},
    {93, XKB_KEY_yen, 132},
    // Editing and navigation.
    {36, XKB_KEY_Return, 36},
    {48, XKB_KEY_Tab, 23},
    {49, XKB_KEY_space, 65},
    {51, XKB_KEY_BackSpace, 22},
    {53, XKB_KEY_Escape, 9},
    {114, XKB_KEY_Insert, 118},  // where PC keyboards have Insert
    {115, XKB_KEY_Home, 110},
    {116, XKB_KEY_Prior, 112},
    {117, XKB_KEY_Delete, 119},
    {119, XKB_KEY_End, 115},
    {121, XKB_KEY_Next, 117},
    {123, XKB_KEY_Left, 113},
    {124, XKB_KEY_Right, 114},
    {125, XKB_KEY_Down, 116},
    {126, XKB_KEY_Up, 111},
    {110, XKB_KEY_Menu, 135},
    // Function keys.
    {122, XKB_KEY_F1, 67},
    {120, XKB_KEY_F2, 68},
    {99, XKB_KEY_F3, 69},
    {118, XKB_KEY_F4, 70},
    {96, XKB_KEY_F5, 71},
    {97, XKB_KEY_F6, 72},
    {98, XKB_KEY_F7, 73},
    {100, XKB_KEY_F8, 74},
    {101, XKB_KEY_F9, 75},
    {109, XKB_KEY_F10, 76},
    {103, XKB_KEY_F11, 95},
    {111, XKB_KEY_F12, 96},
    {105, XKB_KEY_F13, 191},
    {107, XKB_KEY_F14, 192},
    {113, XKB_KEY_F15, 193},
    {106, XKB_KEY_F16, 194},
    {64, XKB_KEY_F17, 195},
    {79, XKB_KEY_F18, 196},
    {80, XKB_KEY_F19, 197},
    {90, XKB_KEY_F20, 198},
    // Keypad.
    {65, XKB_KEY_KP_Decimal, 91},
    {67, XKB_KEY_KP_Multiply, 63},
    {69, XKB_KEY_KP_Add, 86},
    {75, XKB_KEY_KP_Divide, 106},
    {76, XKB_KEY_KP_Enter, 104},
    {78, XKB_KEY_KP_Subtract, 82},
    {81, XKB_KEY_KP_Equal, 125},
    {82, XKB_KEY_KP_0, 90},
    {83, XKB_KEY_KP_1, 87},
    {84, XKB_KEY_KP_2, 88},
    {85, XKB_KEY_KP_3, 89},
    {86, XKB_KEY_KP_4, 83},
    {87, XKB_KEY_KP_5, 84},
    {88, XKB_KEY_KP_6, 85},
    {89, XKB_KEY_KP_7, 79},
    {91, XKB_KEY_KP_8, 80},
    {92, XKB_KEY_KP_9, 81},
    // Media keys.
    {72, XKB_KEY_XF86AudioRaiseVolume, 123},
    {73, XKB_KEY_XF86AudioLowerVolume, 122},
    {74, XKB_KEY_XF86AudioMute, 121},
};

// The symbol a table row names for the same key: lower case, keypad digits rather than their
// NumLock-off meanings, Tab for Shift-Tab.
std::uint32_t tableKeysym(std::uint32_t keysym) {
  // Upper and lower case lie a fixed distance apart: Q is 0x51, and 0x51 - 0x41 + 0x61 gives 0x71,
  // q. Letters outside A to Z pass through unchanged.
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return keysym - XKB_KEY_A + XKB_KEY_a;
  // Keypad keys usually carry their navigation meaning in the first column of the core mapping.
  // KP_Home becomes KP_7 here and so finds key code 89, apart from the real Home key with 115.
  switch (keysym) {
    case XKB_KEY_KP_Insert:
      return XKB_KEY_KP_0;
    case XKB_KEY_KP_End:
      return XKB_KEY_KP_1;
    case XKB_KEY_KP_Down:
      return XKB_KEY_KP_2;
    case XKB_KEY_KP_Next:
      return XKB_KEY_KP_3;
    case XKB_KEY_KP_Left:
      return XKB_KEY_KP_4;
    case XKB_KEY_KP_Begin:
      return XKB_KEY_KP_5;
    case XKB_KEY_KP_Right:
      return XKB_KEY_KP_6;
    case XKB_KEY_KP_Home:
      return XKB_KEY_KP_7;
    case XKB_KEY_KP_Up:
      return XKB_KEY_KP_8;
    case XKB_KEY_KP_Prior:
      return XKB_KEY_KP_9;
    case XKB_KEY_KP_Delete:
      return XKB_KEY_KP_Decimal;
    case XKB_KEY_ISO_Left_Tab:
      return XKB_KEY_Tab;
    default:
      return keysym;
  }
}

// A linear scan, returning a copy of the first row that `matches` accepts, or nothing.
template <class Matches>
std::optional<X11Key> find(Matches matches) {
  for (const auto& key : kTable)
    if (matches(key)) return key;
  return std::nullopt;
}

}  // namespace

std::span<const X11Key> x11KeyTable() { return kTable; }

// Key code 0 is a real key (A), so callers must test the optional and not the number in it.
std::optional<X11Key> x11KeyForKeyCode(std::uint32_t keyCode) {
  return find([&](const X11Key& k) { return k.keyCode == keyCode; });
}

// An empty slot of a keymap, symbol 0, has no row and gives nothing, so callers can pass it
// without a check.
std::optional<X11Key> x11KeyForKeysym(std::uint32_t keysym) {
  std::uint32_t wanted = tableKeysym(keysym);
  return find([&](const X11Key& k) { return k.keysym == wanted; });
}

// Goes by the place of the key and ignores the layout: 24 gives the Q row even where that key
// types another letter. X11Keymap therefore turns to it only after the symbols have failed.
std::optional<X11Key> x11KeyForEvdevKeycode(std::uint8_t keycode) {
  return find([&](const X11Key& k) { return k.evdevKeycode == keycode; });
}

namespace {

// Each modifier in the three encodings: key-event flags, X masks, hot-key service bits.
struct ModifierBits {
  std::uint64_t flag;
  std::uint16_t x11;
  std::uint32_t service;
};
// One row per modifier keeps the conversions in step. X bits without a row, such as Lock (0x02),
// the pointer buttons and the layout group, drop out of the flags.
constexpr ModifierBits kModifierBits[] = {
    {kModifierShift, XCB_MOD_MASK_SHIFT, kHotKeyServiceShift},
    {kModifierControl, XCB_MOD_MASK_CONTROL, kHotKeyServiceControl},
    {kModifierOption, XCB_MOD_MASK_1, kHotKeyServiceOption},
    {kModifierCommand, XCB_MOD_MASK_4, kHotKeyServiceCommand},
};

}  // namespace

// Flags without a row are ignored, and the result holds no lock bits; whoever grabs with it has to
// add the lock combinations.
std::uint16_t x11ModifierMask(std::uint64_t modifierFlags) {
  std::uint16_t mask = 0;
  for (const auto& bits : kModifierBits)
    if (modifierFlags & bits.flag) mask |= bits.x11;
  return mask;
}

// For example, state 0x2041 is the second group with Mod4 and Shift, and gives the Command and
// Shift flags.
std::uint64_t modifierFlagsForX11(std::uint16_t state) {
  std::uint64_t flags = 0;
  for (const auto& bits : kModifierBits)
    if (state & bits.x11) flags |= bits.flag;
  return flags;
}

// Takes the service's own bits, which must not be mixed up with the key-event flags
// `x11ModifierMask` takes.
std::uint16_t x11ModifierMaskForService(std::uint32_t serviceModifiers) {
  std::uint16_t mask = 0;
  for (const auto& bits : kModifierBits)
    if (serviceModifiers & bits.service) mask |= bits.x11;
  return mask;
}

}  // namespace tarvolen::linux_backend
