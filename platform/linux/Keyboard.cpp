/*
 * Maps a key symbol to a virtual-key code by range arithmetic for letters, digits and function
 * keys, and by a switch for the rest.
 */
#include "platform/linux/Keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform {

WORD VirtualKey(unsigned long sym) {
  // Both letter cases give the capital's code, so Shift and Caps Lock make no difference:
  // XKB_KEY_c is 2 past XKB_KEY_a and returns 'C'.
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<WORD>('A' + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<WORD>('A' + (sym - XKB_KEY_A));
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<WORD>('0' + (sym - XKB_KEY_0));
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return static_cast<WORD>(VK_F1 + (sym - XKB_KEY_F1));
  // Left and right modifiers share one code, as do Return and keypad Enter.
  switch (sym) {
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return VK_RETURN;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Tab: return VK_TAB;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R: return VK_MENU;
    case XKB_KEY_Left: return VK_LEFT;
    case XKB_KEY_Up: return VK_UP;
    case XKB_KEY_Right: return VK_RIGHT;
    case XKB_KEY_Down: return VK_DOWN;
    case XKB_KEY_Delete: return VK_DELETE;
    default: return 0;
  }
}

}  // namespace platform
