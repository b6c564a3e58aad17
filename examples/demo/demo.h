/* Comet Garden, the demo game: the state its files share and the functions they offer each other. */
#ifndef DEMO_DEMO_H
#define DEMO_DEMO_H

#include <kebzo/kebzo.h>

#define SCREEN_W 640
#define SCREEN_H 480
#define WORLD_W 1600
#define WORLD_H 1200

#define HUD_H 26  /* the bar at the top */
#define BAR_Y 444 /* the button bar at the bottom */
#define BAR_H 28
#define MINIMAP_X 504 /* the render-target minimap, top right */
#define MINIMAP_Y 34
#define MINIMAP_W 128
#define MINIMAP_H 96
#define PANEL_X 8 /* the wrapped help text, bottom left */
#define PANEL_Y 340
#define PANEL_W 300
#define PANEL_H 96

#define GEM_COUNT 12
#define ROCK_COUNT 9
#define PARTICLE_COUNT 768
#define FLOATER_COUNT 16
#define BUTTON_COUNT 7
#define SHIP_FRAME 32 /* the ship sheet holds 8 headings of 32 x 32, clockwise from north */
#define HELP_TEXT_MAX 512

typedef struct Particle {
  float x, y, vx, vy;  /* world position and speed */
  float life, maxLife; /* seconds left, seconds at birth; 0 = free */
  int kind;            /* which spark picture */
} Particle;

typedef struct Floater { /* a rising, fading text such as "+30" */
  float x, y, life;
  char text[24];
} Floater;

typedef struct Gem {
  float x, y, phase;
} Gem;

typedef struct Rock {
  float x, y, vx, vy;
} Rock;

typedef enum ButtonAction { BTN_CUT, BTN_FADE, BTN_SYNC, BTN_QUEUE, BTN_VOL_DOWN, BTN_VOL_UP, BTN_QUIT } ButtonAction;

typedef struct Button {
  int x, y, w, h;
  const char* label;
  ButtonAction action;
} Button;

/* Everything the engine handed us, looked up once in Init. */
typedef struct Assets {
  Bitmap* stars;    /* opaque background tile */
  Bitmap* ship;     /* sheet of 8 headings, per-pixel alpha */
  Bitmap* rock;     /* binary alpha */
  Bitmap* gem;      /* the "kan" animation */
  Bitmap* spark[2]; /* additive particle pictures, per-pixel alpha */
  Bitmap* glow;     /* opaque glow fading to black, for plain addition */
  Bitmap* minimap;  /* a blank bitmap used as render target */
  Font* hud;        /* binary font: score, help, buttons (also the console's font, cached first) */
  Font* title;      /* text font over an image: title, floating texts */
  SoundEntry* pickup;
  SoundEntry* bump;
  SoundEntry* burst;
  SoundEntry* click;
  SoundEntry* hum;
} Assets;

typedef struct Demo {
  ServicesTable* kbz;
  AudioInterface* audio; /* the mixer, from QueryLibrary("ZAXO", "GetInterface"); may be null */
  const KbzExt* ext;     /* the extension interface, from QueryLibrary("KEBZO", "EXT"); null on an older host */
  Assets a;

  int frame;    /* frames run so far */
  float time;   /* seconds of game time */
  uint32_t rng; /* our own generator: runs replay exactly */

  float shipX, shipY, shipVX, shipVY;
  int heading;     /* 0..7, clockwise from north */
  float angle;     /* degrees clockwise from north: turns smoothly towards the heading (extension interface) */
  int mapZoom;     /* minimap zoom 1, 2 or 4, by the mouse wheel (extension interface) */
  int wheelRest;   /* wheel movement short of a notch, in 1/120 */
  uint32_t padButtons; /* pad 0's buttons last frame */
  int thrusting;
  float hitCooldown, shake;

  Gem gems[GEM_COUNT];
  Rock rocks[ROCK_COUNT];
  Particle particles[PARTICLE_COUNT];
  Floater floaters[FLOATER_COUNT];
  Button buttons[BUTTON_COUNT];

  int score, combo, hits, picked;
  float comboTimer;
  float camX, camY;

  int humId;        /* looping engine hum, 0 when silent */
  int musicId;      /* the caller's id of the dynamic music channel */
  int musicPiece;   /* index into the pieces of audio.c */
  float volume;     /* master volume we last set */
  char message[96]; /* centred banner text */
  float messageLife;

  const char* cursor; /* shape last set, so that we only call SetCursorShape on a change */
  int hover;          /* button under the mouse, -1 none */
  char helpText[HELP_TEXT_MAX];
} Demo;

extern Demo g_demo;

/* game.c */
void Game_Init(void);
void Game_Update(float seconds);
void Game_Burst(float worldX, float worldY, int count, int kind);
void Game_Click(int x, int y, int button);
void Game_Message(const char* text);
uint32_t Game_Random(void);
float Game_RandomRange(float lo, float hi);

/* draw.c */
void Draw_Frame(void);
int Draw_TextWidth(const Font* font, const char* text);

/* sound.c */
void Sound_Init(void);
void Sound_Update(float seconds);
void Sound_Effect(SoundEntry* sound, float screenX, float volume, float pitch);
int Sound_FindPiece(const char* name);
const char* Sound_PieceName(int piece);
int Sound_SwitchMusic(int piece, int transition, const char* how);
void Sound_SetVolume(float volume);

/* commands.c */
void Commands_Run(const char* line);
int Commands_SetPacing(const char* how); /* "off", "vsync" or a frame rate; 0 when refused */

#endif
