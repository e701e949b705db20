/*
 * Answers what the keys of the current layout mean: which X key codes stand for a virtual key code
 * and the reverse, which modifier bits are locks, and what text a key types. It holds the layout
 * twice, as the core symbol and modifier tables for lookups and grabs, and as an xkbcommon keymap
 * for text. The constructor asks for change notices and loads both. Afterwards the tables stay as
 * they are until `reload` is called, which is due when `isMappingChange` accepts an event.
 */
#include "backends/linux/X11Keymap.h"

// xkb.h names a member `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

#include "backends/linux/X11KeyTable.h"

namespace tarvolen::linux_backend {

namespace {

// The first range runs from Shift to Hyper and takes in Caps Lock; the second holds the ISO level
// and group shifts, such as AltGr. Mode_switch and Num_Lock lie outside both.
bool isModifierKeysym(std::uint32_t keysym) {
  return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
         (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) ||
         keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

}  // namespace

X11Keymap::X11Keymap(xcb_connection_t* connection) : connection_(connection) {
  std::uint16_t major = 0, minor = 0;
  std::uint8_t baseEvent = 0, baseError = 0;
  // Without the extension the core tables are still loaded.
  if (xkb_x11_setup_xkb_extension(
          connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &baseEvent, &baseError)) {
    xkbFirstEvent_ = baseEvent;
    deviceID_ = xkb_x11_get_core_keyboard_device_id(connection_);
    // Only the two notices asked for change; what others selected on a shared connection stays.
    const std::uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const std::uint16_t parts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts,
                          nullptr);
  }
  // The keymap comes ready from the server, so no include paths for layout files are needed.
  context_ = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
  reload();
}

X11Keymap::~X11Keymap() {
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

void X11Keymap::reload() {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  minKeycode_ = setup->min_keycode;
  maxKeycode_ = setup->max_keycode;
  // Both requests are sent before either reply is awaited, which costs one round trip instead of
  // two. The range includes both ends: codes 8 to 255 are 248 keys. If a reply fails, the table
  // from the last load stays.
  auto mappingCookie =
      xcb_get_keyboard_mapping(connection_, minKeycode_, maxKeycode_ - minKeycode_ + 1);
  auto modifiersCookie = xcb_get_modifier_mapping(connection_);
  if (auto* reply = xcb_get_keyboard_mapping_reply(connection_, mappingCookie, nullptr)) {
    keysymsPerKeycode_ = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
  }
  if (auto* reply = xcb_get_modifier_mapping_reply(connection_, modifiersCookie, nullptr)) {
    keycodesPerModifier_ = reply->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    modifierMap_.assign(codes, codes + xcb_get_modifier_mapping_keycodes_length(reply));
    std::free(reply);
  }

  std::vector<std::uint16_t> locks;
  // The Lock bit counts only if a lock key is behind it; with Caps Lock remapped away there is
  // nothing to allow for.
  if (modifierMaskOf(XKB_KEY_Caps_Lock) & XCB_MOD_MASK_LOCK || modifierMaskOf(XKB_KEY_Shift_Lock))
    locks.push_back(XCB_MOD_MASK_LOCK);
  // These locks have no fixed bit, so it is looked up. Two locks on the same bit must count once,
  // or the combinations, and the grabs made from them, would be doubled.
  for (std::uint32_t sym : {XKB_KEY_Num_Lock, XKB_KEY_Scroll_Lock})
    if (std::uint16_t mask = modifierMaskOf(sym);
        mask && std::find(locks.begin(), locks.end(), mask) == locks.end())
      locks.push_back(mask);
  lockMask_ = 0;
  // A passive grab matches the exact modifier state, so the grabs need each subset of the locks.
  // With Lock 0x02 and Num Lock 0x10 the list grows from 0 to 0, 0x02 and then to 0, 0x02, 0x10,
  // 0x12.
  lockCombinations_ = {0};
  for (std::uint16_t lock : locks) {
    lockMask_ |= lock;
    // Taken before the loop, which appends to the list it reads.
    std::size_t count = lockCombinations_.size();
    for (std::size_t i = 0; i < count; ++i)
      lockCombinations_.push_back(lockCombinations_[i] | lock);
  }

  if (keymap_) xkb_keymap_unref(keymap_);
  // If no new keymap can be made, `text` finds null here and not the one just released.
  keymap_ = nullptr;
  if (context_ && deviceID_ >= 0)
    keymap_ = xkb_x11_keymap_new_from_device(context_, connection_, deviceID_,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS);
}

bool X11Keymap::isMappingChange(const xcb_generic_event_t* event) const {
  // The top bit marks an event sent by a client and is no part of the type.
  std::uint8_t type = event->response_type & 0x7f;
  if (type == XCB_MAPPING_NOTIFY)
    return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request !=
           XCB_MAPPING_POINTER;
  if (xkbFirstEvent_ != 0 && type == xkbFirstEvent_) {
    // XKB events share a single event code; the second byte tells them apart.
    std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
    return xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY;
  }
  return false;
}

std::uint32_t X11Keymap::keysym(xcb_keycode_t keycode, int column) const {
  // Key codes outside the range, 0 among them, and missing columns give 0, no symbol. The test
  // also keeps the subtraction below from going negative.
  if (keycode < minKeycode_ || keycode > maxKeycode_ || column >= keysymsPerKeycode_) return 0;
  // One row per key code: with minimum 8 and 7 columns, code 38 in column 1 is at 30 * 7 + 1 =
  // 211.
  std::size_t index = static_cast<std::size_t>(keycode - minKeycode_) * keysymsPerKeycode_ + column;
  return index < keysyms_.size() ? keysyms_[index] : 0;
}

std::uint16_t X11Keymap::modifierMaskOf(std::uint32_t sym) const {
  std::uint16_t mask = 0;
  // The map has eight equal rows, Shift, Lock, Control and Mod1 to Mod5, padded with 0. With 4
  // codes to a row, index 17 is in row 4 and gives 0x10, Mod2.
  for (std::size_t i = 0; i < modifierMap_.size(); ++i) {
    xcb_keycode_t code = modifierMap_[i];
    if (code == 0) continue;
    for (int column = 0; column < keysymsPerKeycode_; ++column)
      if (keysym(code, column) == sym) mask |= 1u << (i / keycodesPerModifier_);
  }
  return mask;
}

std::vector<xcb_keycode_t> X11Keymap::keycodesFor(std::uint32_t keyCode) const {
  std::vector<xcb_keycode_t> codes;
  auto key = x11KeyForKeyCode(keyCode);
  if (!key) return codes;
  // The shifted column is tried only if no key has the symbol unshifted, as with the digits of a
  // French layout. Several keys may make the same symbol, and all of that column are returned. The
  // counter is an int because a key code would wrap after 255 and never end the loop.
  for (int column = 0; column < 2 && codes.empty(); ++column)
    for (int code = minKeycode_; code <= maxKeycode_; ++code) {
      auto found = x11KeyForKeysym(keysym(static_cast<xcb_keycode_t>(code), column));
      if (found && found->keyCode == keyCode) codes.push_back(static_cast<xcb_keycode_t>(code));
    }
  // A layout without the symbol (Cyrillic letters, say): the key at the same place.
  if (codes.empty() && keysym(key->evdevKeycode, 0) != 0) codes.push_back(key->evdevKeycode);
  return codes;
}

std::optional<std::uint32_t> X11Keymap::keyCodeFor(xcb_keycode_t keycode) const {
  // Symbols come before the place, in the same column order as `keycodesFor`: where key 24 types
  // a, the answer is A and not Q.
  for (int column = 0; column < 2; ++column)
    if (auto key = x11KeyForKeysym(keysym(keycode, column))) return key->keyCode;
  // Must come before the lookup by place: a Menu key remapped to Hyper would otherwise still count
  // as Menu.
  if (isModifierKey(keycode)) return std::nullopt;
  if (auto key = x11KeyForEvdevKeycode(keycode)) return key->keyCode;
  return std::nullopt;
}

bool X11Keymap::isModifierKey(xcb_keycode_t keycode) const {
  // The symbol is checked as well, since a key can carry a modifier symbol without being in the
  // modifier map.
  if (std::find(modifierMap_.begin(), modifierMap_.end(), keycode) != modifierMap_.end())
    return true;
  return isModifierKeysym(keysym(keycode, 0));
}

std::optional<std::string> X11Keymap::text(xcb_keycode_t keycode, std::uint16_t state) const {
  if (!keymap_) return std::nullopt;
  // A fresh state for each call, so the text depends on the arguments alone and not on keys typed
  // before. State 0x2001 is split into Shift (0x01) and group 1.
  xkb_state* xkbState = xkb_state_new(keymap_);
  if (!xkbState) return std::nullopt;
  // Core state bits are the real modifiers, which xkbcommon numbers the same way; bits 13-14 hold
  // the group.
  xkb_state_update_mask(xkbState, state & 0xff, 0, 0, 0, 0, (state >> 13) & 3);
  char buffer[64];
  int size = xkb_state_key_get_utf8(xkbState, keycode, buffer, sizeof buffer);
  xkb_state_unref(xkbState);
  // The size is the length the text needs, without the closing null; 64 or more means it was cut
  // off. Keys that type nothing give no value rather than an empty string.
  if (size <= 0 || size >= static_cast<int>(sizeof buffer)) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(size));
}

}  // namespace tarvolen::linux_backend
