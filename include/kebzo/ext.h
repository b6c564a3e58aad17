/* The extension interface: QueryLibrary("KEBZO", "EXT") returns a const KbzExt*, or null on a host without it.

   Rules that keep old and new modules and hosts working together:
   - The table only grows. A later version appends slots at the end (size grows, version + 1); no slot is ever
     removed, retyped or left null. Test for a slot with KBZ_EXT_HAS(ext, Slot) before calling it.
   - An incompatible change gets a new name ("EXT2"); "EXT" keeps answering with this table.
   - Every parameter struct starts with int32 size, which the caller sets to sizeof of the struct it was built
     with; the host reads and writes only what that size covers.
   - No slot changes shared drawing state: tint, flags and filters are arguments of each call. */
#ifndef KEBZO_EXT_H
#define KEBZO_EXT_H

#include "base.h"
#include "bitmap.h"
#include "font.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KBZ_EXT_LIBRARY "KEBZO"
#define KBZ_EXT_NAME "EXT"
#define KBZ_EXT_VERSION 1

/* True when the table ext (may be null) has the slot Fn. */
#define KBZ_EXT_HAS(ext, Fn) ((ext) != NULL && (ext)->size >= offsetof(KbzExt, Fn) + sizeof((ext)->Fn))

/* KbzTransform.flags */
#define KBZ_FLIP_X 1u   /* mirror the source rectangle left to right */
#define KBZ_FLIP_Y 2u   /* mirror it top to bottom */
#define KBZ_BILINEAR 4u /* filter between the four nearest source pixels (else nearest pixel) */

/* Where and how DrawBitmapTransformed draws: the point (originX, originY) of the source rectangle lands on
   (x, y) of the render target, the rectangle scaled by (scaleX, scaleY) (each clamped to 1/256..256) and turned
   by angle degrees clockwise around that point. */
typedef struct KbzTransform {
  int32_t size; /* sizeof(KbzTransform) */
  float x;
  float y;
  float originX;
  float originY;
  float scaleX;
  float scaleY;
  float angle;   /* degrees, clockwise on screen */
  uint32_t tint; /* 0xAARRGGBB; 0xFFFFFFFF draws the pixels as they are */
  uint32_t flags;
} KbzTransform;

/* What DrawTextEx would draw at (0, 0). Boxes are {left, top, right, bottom}, right and bottom exclusive; an
   empty box is all zero. */
typedef struct KbzTextMetrics {
  int32_t size;      /* sizeof(KbzTextMetrics) */
  int32_t advance;   /* what DrawTextEx returns */
  int32_t lineCount; /* lines the layout uses (0 for an empty text or a layout that draws nothing) */
  Rect penBox;       /* the pen's path: glyph advances across, line heights down */
  Rect inkBox;       /* the union of the glyph bitmaps drawn */
} KbzTextMetrics;

/* Gamepad buttons (bit numbers of KbzPadState.buttons and the button argument of pad events). */
#define KBZ_PAD_A 0
#define KBZ_PAD_B 1
#define KBZ_PAD_X 2
#define KBZ_PAD_Y 3
#define KBZ_PAD_BACK 4
#define KBZ_PAD_GUIDE 5
#define KBZ_PAD_START 6
#define KBZ_PAD_LEFTSTICK 7
#define KBZ_PAD_RIGHTSTICK 8
#define KBZ_PAD_LEFTSHOULDER 9
#define KBZ_PAD_RIGHTSHOULDER 10
#define KBZ_PAD_DPUP 11
#define KBZ_PAD_DPDOWN 12
#define KBZ_PAD_DPLEFT 13
#define KBZ_PAD_DPRIGHT 14
#define KBZ_PAD_BUTTON_COUNT 15

/* Gamepad axes (indexes of KbzPadState.axes). Sticks -32768..32767 with y positive down; triggers 0..32767. */
#define KBZ_PAD_AXIS_LEFTX 0
#define KBZ_PAD_AXIS_LEFTY 1
#define KBZ_PAD_AXIS_RIGHTX 2
#define KBZ_PAD_AXIS_RIGHTY 3
#define KBZ_PAD_AXIS_TRIGGERLEFT 4
#define KBZ_PAD_AXIS_TRIGGERRIGHT 5
#define KBZ_PAD_AXIS_COUNT 6

#define KBZ_PAD_SLOTS 4

typedef struct KbzPadState {
  int32_t size;     /* sizeof(KbzPadState) */
  uint32_t buttons; /* bit KBZ_PAD_A .. KBZ_PAD_DPRIGHT: held */
  int16_t axes[KBZ_PAD_AXIS_COUNT];
  char name[64]; /* the pad's name, zero-terminated; empty when unknown */
} KbzPadState;

/* Event kinds a module receives only after asking for them with SetEventMask (bit kind - 16 of the mask).
   arg1, arg2, arg3 of the ModuleEvent: */
#define EV_KEY_DOWN 16         /* key index (as GetKey), 1 when it is an auto-repeat */
#define EV_KEY_UP 17           /* key index */
#define EV_MOUSE_UP 18         /* x, y in frame pixels, KEY_MOUSE_LEFT/RIGHT/MIDDLE */
#define EV_WHEEL 19            /* dy, dx in 1/120 of a notch; dy > 0 away from the user, dx > 0 right */
#define EV_PAD_CONNECTED 20    /* slot 0..3 */
#define EV_PAD_DISCONNECTED 21 /* slot */
#define EV_PAD_BUTTON_DOWN 22  /* slot, button KBZ_PAD_* */
#define EV_PAD_BUTTON_UP 23    /* slot, button */
#define KBZ_EVENT_BIT(kind) (1u << ((kind)-16))

/* GetKeyFrame bits: the key's state in the snapshot taken before the current Update. */
#define KBZ_KEY_DOWN 1u     /* held at the snapshot */
#define KBZ_KEY_PRESSED 2u  /* went down since the previous snapshot */
#define KBZ_KEY_RELEASED 4u /* went up since the previous snapshot */
#define KBZ_KEY_REPEATED 8u /* auto-repeated since the previous snapshot */

/* SetFramePacing modes. */
#define KBZ_PACING_NONE 0  /* run frames back to back (the default) */
#define KBZ_PACING_CAP 1   /* at most hz frames a second */
#define KBZ_PACING_VSYNC 2 /* wait for the display's vertical blank */

typedef struct KbzExt {
  uint32_t size;    /* bytes of this table the host provides */
  uint32_t version; /* KBZ_EXT_VERSION of the host */

  /* Version 1 */
  /* DrawBitmapPart's clipping and blending, with each pixel tinted first (src null: the whole bitmap). */
  void (*DrawBitmapTinted)(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint);
  /* The source rectangle (null: the whole bitmap) scaled, turned, mirrored and tinted as the transform says. */
  void (*DrawBitmapTransformed)(Bitmap* bitmap, const Rect* src, const KbzTransform* transform);
  /* PrintText's layouts with these flags and wrap width (the layout state is neither read nor changed), glyphs
     tinted; returns the summed advance of the glyphs drawn. */
  int32_t (*DrawTextEx)(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                        uint32_t tint);
  /* What DrawTextEx would draw at (0, 0), without drawing; metrics may be null. Returns the advance. */
  int32_t (*MeasureText)(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics);
  /* Chooses the extra event kinds OnEvent receives (KBZ_EVENT_BIT of each); returns the previous mask. */
  uint32_t (*SetEventMask)(uint32_t mask);
  /* KBZ_KEY_* bits of a key (index as GetKey) in the snapshot taken before the current Update. */
  uint32_t (*GetKeyFrame)(int32_t index);
  /* Wheel movement between the last two snapshots, in 1/120 of a notch; either pointer may be null. */
  void (*GetWheel)(int32_t* dx, int32_t* dy);
  /* 1 and the pad's state when a pad is connected in slot 0..3; 0 (and a zeroed state) otherwise. */
  int32_t (*GetPad)(int32_t slot, KbzPadState* state);
  /* Sets the frame pacing (KBZ_PACING_*; hz for the cap, 1..1000); returns the mode now in force. */
  int32_t (*SetFramePacing)(int32_t mode, int32_t hz);
  /* The per-user folder for a game's saves, created when missing, with a trailing separator, UTF-8; org and
     app non-empty, letters, digits, space, '_', '.', '-' only. Returns its length, or -1 (bad names, cap too
     small, not creatable). */
  int32_t (*GetUserDir)(const char* org, const char* app, char* buffer, int32_t capacity);
  /* Reads a whole file (UTF-8 path). Returns its size; with buffer null and capacity 0 only the size; -1 when
     it cannot be read or is larger than capacity. */
  int32_t (*ReadWholeFile)(const char* utf8Path, void* buffer, int32_t capacity);
  /* Replaces a file with these bytes atomically (a temporary file beside it, then renamed over it). 0 or -1. */
  int32_t (*WriteWholeFile)(const char* utf8Path, const void* data, int32_t count);
} KbzExt;

KBZ_STATIC_ASSERT(sizeof(KbzTransform) == 40, "KbzTransform is 40 bytes");
KBZ_STATIC_ASSERT(offsetof(KbzTransform, tint) == 32, "KbzTransform.tint");
KBZ_STATIC_ASSERT(sizeof(KbzTextMetrics) == 44, "KbzTextMetrics is 44 bytes");
KBZ_STATIC_ASSERT(offsetof(KbzTextMetrics, inkBox) == 28, "KbzTextMetrics.inkBox");
KBZ_STATIC_ASSERT(sizeof(KbzPadState) == 84, "KbzPadState is 84 bytes");
KBZ_STATIC_ASSERT(offsetof(KbzPadState, name) == 20, "KbzPadState.name");
KBZ_STATIC_ASSERT(offsetof(KbzExt, DrawBitmapTinted) == 8, "slots start at offset 8");
#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(KbzExt) == 56, "KbzExt version 1 is 56 bytes");
KBZ_STATIC_ASSERT(offsetof(KbzExt, GetKeyFrame) == 28, "KbzExt.GetKeyFrame");
KBZ_STATIC_ASSERT(offsetof(KbzExt, WriteWholeFile) == 52, "KbzExt.WriteWholeFile");
#else
KBZ_STATIC_ASSERT(sizeof(KbzExt) == 8 + 12 * sizeof(void*), "KbzExt version 1 has 12 slots");
#endif

#ifdef __cplusplus
}
#endif

#endif
