/* Key state and input value indices: keyboard keys by virtual-key code, mouse buttons, mouse position. */
#ifndef KEBZO_KEYS_H
#define KEBZO_KEYS_H

/* Key state values (GetKey). */
#define KEY_STATE_UP 0
#define KEY_STATE_HELD 2    /* down, press already read */
#define KEY_STATE_PRESSED 3 /* down, press not read yet; GetKey clears bit 0 */

/* Key state indices of the mouse buttons. */
#define KEY_MOUSE_LEFT 510
#define KEY_MOUSE_RIGHT 511
#define KEY_MOUSE_MIDDLE 512

/* Input value indices of the mouse position, in frame pixels. */
#define INPUT_MOUSE_X 504
#define INPUT_MOUSE_Y 505

/* Size of both arrays; valid indices are 0 to 1023. */
#define KEY_COUNT 1024

/* Keyboard keys: Windows virtual-key codes, by physical position on a US layout. Letters are 'A'..'Z'
   (65..90) and digits '0'..'9' (48..57). */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12 /* Alt */
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21 /* Page Up */
#define VK_NEXT 0x22  /* Page Down */
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60 /* to VK_NUMPAD9 0x69 */
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70 /* to VK_F24 0x87 */
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA      /* ;: */
#define VK_OEM_PLUS 0xBB   /* =+ */
#define VK_OEM_COMMA 0xBC  /* ,< */
#define VK_OEM_MINUS 0xBD  /* -_ */
#define VK_OEM_PERIOD 0xBE /* .> */
#define VK_OEM_2 0xBF      /* /? */
#define VK_OEM_3 0xC0      /* `~ */
#define VK_OEM_4 0xDB      /* [{ */
#define VK_OEM_5 0xDC      /* \| ; also the developer console's toggle key (the key left of 1) */
#define VK_OEM_6 0xDD      /* ]} */
#define VK_OEM_7 0xDE      /* '" */
#define VK_OEM_102 0xE2    /* the extra key beside left Shift on ISO keyboards */

#define KEY_CONSOLE_TOGGLE VK_OEM_5

#endif
