/*
 * Translates X key symbols and modifier masks into virtual-key codes and KeyModifiers, without
 * keeping state.
 */
#include "platform/x11/Keyboard.h"

#include <X11/keysym.h>

namespace platform {

WORD VirtualKey(KeySym sym) {
  // Both letter cases give the uppercase code, which is the virtual key: XK_c is 'A' + 2, or 'C'.
  if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<WORD>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_Escape: return VK_ESCAPE;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_space: return VK_SPACE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    // Left and right modifier keys share one code.
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Delete: return VK_DELETE;
    default: return 0;
  }
}

KeyModifiers ModifiersOf(unsigned state) {
  // Mod1 is Alt by convention; X itself does not fix its meaning.
  return {.shift = (state & ShiftMask) != 0, .alt = (state & Mod1Mask) != 0, .ctrl = (state & ControlMask) != 0};
}

}  // namespace platform
