/* Comet Garden, the demo game: the world (ship, gems, rocks, particles), keyboard and mouse play. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "demo.h"

#define SHIP_RADIUS 12.0f
#define GEM_RADIUS 11.0f
#define ROCK_RADIUS 14.0f
#define SHIP_ACCEL 700.0f
#define SHIP_MAX_SPEED 330.0f
#define SHIP_DRAG 1.6f
#define COMBO_SECONDS 2.5f

/* xorshift32 with a fixed seed: the same input gives the same game on every run. */
uint32_t Game_Random(void) {
  uint32_t x = g_demo.rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  g_demo.rng = x;
  return x;
}

float Game_RandomRange(float lo, float hi) {
  return lo + (hi - lo) * (float)(Game_Random() >> 8) * (1.0f / 16777216.0f);
}

static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void Game_Message(const char* text) {
  snprintf(g_demo.message, sizeof g_demo.message, "%s", text);
  g_demo.messageLife = 2.5f;
}

static void AddFloater(float x, float y, const char* text) {
  Demo* d = &g_demo;
  Floater* f = &d->floaters[0];
  for (int i = 0; i < FLOATER_COUNT; ++i) /* reuse the free one, or else the oldest */
    if (d->floaters[i].life < f->life) f = &d->floaters[i];
  f->x = x;
  f->y = y;
  f->life = 1.2f;
  snprintf(f->text, sizeof f->text, "%s", text);
}

static void PlaceGem(Gem* gem) {
  gem->x = Game_RandomRange(40.0f, WORLD_W - 40.0f);
  gem->y = Game_RandomRange(60.0f, WORLD_H - 40.0f);
  gem->phase = Game_RandomRange(0.0f, 1.0f);
}

static void InitButtons(void) {
  static const char* const labels[BUTTON_COUNT] = {"Cut", "Fade", "Sync", "Queue", "Vol -", "Vol +", "Quit"};
  int x = 8;
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    Button* b = &g_demo.buttons[i];
    b->x = x;
    b->y = BAR_Y + 3;
    b->w = i == BUTTON_COUNT - 1 ? 76 : 80;
    b->h = BAR_H - 6;
    b->label = labels[i];
    b->action = (ButtonAction)i;
    x += b->w + 8;
  }
  g_demo.buttons[BUTTON_COUNT - 1].x = SCREEN_W - 8 - g_demo.buttons[BUTTON_COUNT - 1].w;
}

/* The help panel's text is a data file, read through the host's C runtime. */
static void LoadHelpText(void) {
  Demo* d = &g_demo;
  snprintf(d->helpText, sizeof d->helpText, "Arrows or WASD fly the ship. Collect gems, avoid rocks.");
  FILE* file = d->kbz->FileOpen("data/help.txt", "rb");
  if (file == NULL) return;
  size_t n = fread(d->helpText, 1, sizeof d->helpText - 1, file);
  d->helpText[n] = 0;
  for (size_t i = 0; i < n; ++i) /* the wrapped layout breaks only at spaces */
    if (d->helpText[i] == '\n' || d->helpText[i] == '\r') d->helpText[i] = ' ';
  d->kbz->FileClose(file);
}

void Game_Init(void) {
  Demo* d = &g_demo;
  d->rng = 0x2F6B1D35u;
  d->shipX = 400.0f;
  d->shipY = 300.0f;
  d->heading = 2;
  d->angle = 90.0f;
  d->mapZoom = 1;
  d->combo = 1;
  d->hover = -1;
  for (int i = 0; i < GEM_COUNT; ++i) PlaceGem(&d->gems[i]);
  /* The first gems lie on the ship's way east and south, so that a few seconds of play find them. */
  for (int i = 0; i < 3; ++i) {
    d->gems[i].x = 480.0f + 70.0f * (float)i;
    d->gems[i].y = 300.0f;
  }
  d->gems[3].x = 620.0f;
  d->gems[3].y = 400.0f;
  for (int i = 0; i < ROCK_COUNT; ++i) {
    Rock* r = &d->rocks[i];
    r->x = Game_RandomRange(0.0f, WORLD_W);
    r->y = Game_RandomRange(0.0f, WORLD_H);
    if (fabsf(r->x - d->shipX) < 200.0f && fabsf(r->y - d->shipY) < 200.0f) r->y += 500.0f;
    r->vx = Game_RandomRange(-40.0f, 40.0f);
    r->vy = Game_RandomRange(-40.0f, 40.0f);
  }
  InitButtons();
  LoadHelpText();
}

void Game_Burst(float worldX, float worldY, int count, int kind) {
  Demo* d = &g_demo;
  int made = 0;
  for (int i = 0; i < PARTICLE_COUNT && made < count; ++i) {
    Particle* p = &d->particles[i];
    if (p->life > 0.0f) continue;
    const float angle = Game_RandomRange(0.0f, 6.2831853f);
    const float speed = kind == 1 ? 190.0f : Game_RandomRange(40.0f, 260.0f); /* blue bursts are rings */
    p->x = worldX;
    p->y = worldY;
    p->vx = cosf(angle) * speed;
    p->vy = sinf(angle) * speed;
    p->maxLife = p->life = Game_RandomRange(0.6f, 1.4f);
    p->kind = kind;
    made++;
  }
}

static int ButtonAt(int x, int y) {
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    const Button* b = &g_demo.buttons[i];
    if (x >= b->x && x < b->x + b->w && y >= b->y && y < b->y + b->h) return i;
  }
  return -1;
}

static void PressButton(int index) {
  Demo* d = &g_demo;
  const int other = 1 - d->musicPiece;
  Sound_Effect(d->a.click, (float)(d->buttons[index].x + d->buttons[index].w / 2), 0.7f, 1.0f);
  switch (d->buttons[index].action) {
    case BTN_CUT:
      Sound_SwitchMusic(other, TRANS_CUT, "cut");
      break;
    case BTN_FADE:
      Sound_SwitchMusic(other, TRANS_FADE, "fade");
      break;
    case BTN_SYNC:
      Sound_SwitchMusic(other, TRANS_FADE | TRANS_SYNC, "sync");
      break;
    case BTN_QUEUE:
      Sound_SwitchMusic(other, 0, "queue");
      break;
    case BTN_VOL_DOWN:
      Sound_SetVolume(d->volume - 0.1f);
      break;
    case BTN_VOL_UP:
      Sound_SetVolume(d->volume + 0.1f);
      break;
    case BTN_QUIT:
      d->kbz->Log("demo: quit button\n");
      d->kbz->RequestQuit();
      break;
  }
}

/* A mouse button went down at frame pixel (x, y). */
void Game_Click(int x, int y, int button) {
  Demo* d = &g_demo;
  const int hit = ButtonAt(x, y);
  if (hit >= 0) {
    if (button == KEY_MOUSE_LEFT) PressButton(hit);
    return;
  }
  if (y < HUD_H || y >= BAR_Y) return;
  const float wx = d->camX + (float)x, wy = d->camY + (float)y;
  const int kind = button == KEY_MOUSE_LEFT ? 0 : 1;
  Game_Burst(wx, wy, kind == 0 ? 70 : 48, kind);
  Sound_Effect(d->a.burst, (float)x, kind == 0 ? 0.8f : 0.6f, kind == 0 ? 1.0f : 1.5f);
  d->kbz->Log("demo: burst at %d,%d\n", x, y);
}

/* A pad in slot 0 (extension interface): the left stick or the pad's arrows fly where the keys would, and A
   rings like Space. Without the interface, or without a pad, nothing changes. */
static void PadSteering(float* ax, float* ay) {
  Demo* d = &g_demo;
  KbzPadState pad;
  memset(&pad, 0, sizeof pad);
  pad.size = (int32_t)sizeof pad;
  if (!KBZ_EXT_HAS(d->ext, GetPad) || !d->ext->GetPad(0, &pad)) {
    d->padButtons = 0;
    return;
  }
  const int deadZone = 12000;
  const int sx = pad.axes[KBZ_PAD_AXIS_LEFTX], sy = pad.axes[KBZ_PAD_AXIS_LEFTY];
  if (*ax == 0.0f)
    *ax = (sx < -deadZone || (pad.buttons & (1u << KBZ_PAD_DPLEFT)))   ? -1.0f
          : (sx > deadZone || (pad.buttons & (1u << KBZ_PAD_DPRIGHT))) ? 1.0f
                                                                       : 0.0f;
  if (*ay == 0.0f)
    *ay = (sy < -deadZone || (pad.buttons & (1u << KBZ_PAD_DPUP)))    ? -1.0f
          : (sy > deadZone || (pad.buttons & (1u << KBZ_PAD_DPDOWN))) ? 1.0f
                                                                      : 0.0f;
  const uint32_t pressed = pad.buttons & ~d->padButtons;
  d->padButtons = pad.buttons;
  if (pressed & (1u << KBZ_PAD_A)) {
    Game_Burst(d->shipX, d->shipY, 50, 1);
    Sound_Effect(d->a.burst, d->shipX - d->camX, 0.7f, 1.25f);
  }
}

/* The drawn angle turns towards the heading by the shortest way, at most 720 degrees a second. */
static void TurnShip(float dt) {
  Demo* d = &g_demo;
  float diff = (float)d->heading * 45.0f - d->angle;
  while (diff > 180.0f) diff -= 360.0f;
  while (diff < -180.0f) diff += 360.0f;
  const float step = 720.0f * dt;
  d->angle += diff > step ? step : diff < -step ? -step : diff;
  if (d->angle < 0.0f) d->angle += 360.0f;
  if (d->angle >= 360.0f) d->angle -= 360.0f;
}

/* The mouse wheel zooms the minimap (extension interface): one notch doubles or halves it, 1 to 4 times. */
static void ZoomMinimap(void) {
  Demo* d = &g_demo;
  int32_t dy = 0;
  if (!KBZ_EXT_HAS(d->ext, GetWheel)) return;
  d->ext->GetWheel(NULL, &dy);
  d->wheelRest += dy;
  while (d->wheelRest >= 120) {
    d->wheelRest -= 120;
    if (d->mapZoom < 4) d->mapZoom *= 2;
  }
  while (d->wheelRest <= -120) {
    d->wheelRest += 120;
    if (d->mapZoom > 1) d->mapZoom /= 2;
  }
}

/* A key held at this frame. With the extension interface a tap (pressed and released between two frames) also
   counts, once; the key array alone reads 0 for it. */
static int KeyHeld(int key) {
  Demo* d = &g_demo;
  if (KBZ_EXT_HAS(d->ext, GetKeyFrame)) return (d->ext->GetKeyFrame(key) & (KBZ_KEY_DOWN | KBZ_KEY_PRESSED)) != 0;
  return d->kbz->GetKey(key) != 0;
}

/* A key pressed (or auto-repeated) since the previous frame, however short the press: the key frames where the
   host has them; the key array (3 only for the first read of a press) where not. */
static int KeyPressed(int key) {
  Demo* d = &g_demo;
  if (KBZ_EXT_HAS(d->ext, GetKeyFrame)) return (d->ext->GetKeyFrame(key) & (KBZ_KEY_PRESSED | KBZ_KEY_REPEATED)) != 0;
  return d->kbz->GetKey(key) == KEY_STATE_PRESSED;
}

static void SteerShip(float dt) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  float ax = 0.0f, ay = 0.0f;
  if (KeyHeld(VK_LEFT) || KeyHeld('A')) ax -= 1.0f;
  if (KeyHeld(VK_RIGHT) || KeyHeld('D')) ax += 1.0f;
  if (KeyHeld(VK_UP) || KeyHeld('W')) ay -= 1.0f;
  if (KeyHeld(VK_DOWN) || KeyHeld('S')) ay += 1.0f;
  PadSteering(&ax, &ay);
  d->thrusting = ax != 0.0f || ay != 0.0f;
  if (d->thrusting) {
    /* Eight headings, clockwise from north, matching the ship sheet. */
    static const int headingOf[3][3] = {{7, 0, 1}, {6, -1, 2}, {5, 4, 3}};
    const int h = headingOf[(int)ay + 1][(int)ax + 1];
    if (h >= 0) d->heading = h;
    const float scale = (ax != 0.0f && ay != 0.0f) ? 0.7071f : 1.0f;
    d->shipVX += ax * scale * SHIP_ACCEL * dt;
    d->shipVY += ay * scale * SHIP_ACCEL * dt;
  }
  const float drag = 1.0f / (1.0f + SHIP_DRAG * dt);
  d->shipVX *= drag;
  d->shipVY *= drag;
  const float speed = sqrtf(d->shipVX * d->shipVX + d->shipVY * d->shipVY);
  if (speed > SHIP_MAX_SPEED) {
    d->shipVX *= SHIP_MAX_SPEED / speed;
    d->shipVY *= SHIP_MAX_SPEED / speed;
  }
  d->shipX += d->shipVX * dt;
  d->shipY += d->shipVY * dt;
  if (d->shipX < SHIP_RADIUS || d->shipX > WORLD_W - SHIP_RADIUS) d->shipVX = -d->shipVX * 0.5f;
  if (d->shipY < SHIP_RADIUS || d->shipY > WORLD_H - SHIP_RADIUS) d->shipVY = -d->shipVY * 0.5f;
  d->shipX = Clamp(d->shipX, SHIP_RADIUS, WORLD_W - SHIP_RADIUS);
  d->shipY = Clamp(d->shipY, SHIP_RADIUS, WORLD_H - SHIP_RADIUS);

  /* Pressed-once keys. */
  if (KeyPressed(VK_SPACE)) {
    Game_Burst(d->shipX, d->shipY, 50, 1);
    Sound_Effect(d->a.burst, d->shipX - d->camX, 0.7f, 1.25f);
  }
  if (KeyPressed('C')) { /* put the mouse pointer on the ship */
    k->SetValue(INPUT_MOUSE_X, d->shipX - d->camX);
    k->SetValue(INPUT_MOUSE_Y, d->shipY - d->camY);
  }
  if (KeyPressed(VK_ESCAPE)) {
    k->Log("demo: escape pressed\n");
    k->RequestQuit();
  }
  for (int i = 0; i < 4; ++i) /* digit keys 1 to 4 press the music buttons, as the mouse would */
    if (KeyPressed('1' + i)) PressButton(i);
}

static void Collide(float dt) {
  Demo* d = &g_demo;
  for (int i = 0; i < GEM_COUNT; ++i) {
    Gem* gem = &d->gems[i];
    gem->phase += dt * 0.9f;
    const float dx = gem->x - d->shipX, dy = gem->y - d->shipY;
    if (dx * dx + dy * dy > (SHIP_RADIUS + GEM_RADIUS) * (SHIP_RADIUS + GEM_RADIUS)) continue;
    const int points = 10 * d->combo;
    d->score += points;
    d->picked++;
    char text[24];
    snprintf(text, sizeof text, "+%d", points);
    AddFloater(gem->x, gem->y - 10.0f, text);
    Game_Burst(gem->x, gem->y, 24, 0);
    /* Each gem of a combo sounds a step higher. */
    Sound_Effect(d->a.pickup, gem->x - d->camX, 0.9f, 1.0f + 0.09f * (float)(d->combo - 1));
    d->kbz->Log("demo: gem picked, +%d, score %d\n", points, d->score);
    if (d->combo < 8) d->combo++;
    d->comboTimer = COMBO_SECONDS;
    PlaceGem(gem);
  }
  if (d->comboTimer > 0.0f) {
    d->comboTimer -= dt;
    if (d->comboTimer <= 0.0f) d->combo = 1;
  }

  if (d->hitCooldown > 0.0f) d->hitCooldown -= dt;
  for (int i = 0; i < ROCK_COUNT; ++i) {
    Rock* r = &d->rocks[i];
    r->x += r->vx * dt;
    r->y += r->vy * dt;
    if (r->x < -32.0f) r->x += WORLD_W + 64.0f;
    if (r->x > WORLD_W + 32.0f) r->x -= WORLD_W + 64.0f;
    if (r->y < -32.0f) r->y += WORLD_H + 64.0f;
    if (r->y > WORLD_H + 32.0f) r->y -= WORLD_H + 64.0f;
    const float dx = d->shipX - r->x, dy = d->shipY - r->y;
    const float dist2 = dx * dx + dy * dy;
    if (dist2 > (SHIP_RADIUS + ROCK_RADIUS) * (SHIP_RADIUS + ROCK_RADIUS) || d->hitCooldown > 0.0f) continue;
    const float dist = sqrtf(dist2) + 0.001f;
    d->shipVX = dx / dist * 220.0f;
    d->shipVY = dy / dist * 220.0f;
    d->hitCooldown = 0.6f;
    d->shake = 0.35f;
    d->combo = 1;
    d->hits++;
    Game_Burst(d->shipX, d->shipY, 30, 1);
    Sound_Effect(d->a.bump, d->shipX - d->camX, 1.0f, 1.0f);
    d->kbz->Log("demo: hit a rock, %d hits\n", d->hits);
  }
}

static void MoveParticles(float dt) {
  Demo* d = &g_demo;
  for (int i = 0; i < PARTICLE_COUNT; ++i) {
    Particle* p = &d->particles[i];
    if (p->life <= 0.0f) continue;
    p->life -= dt;
    p->vy += 60.0f * dt;
    p->vx *= 1.0f - 0.9f * dt;
    p->vy *= 1.0f - 0.9f * dt;
    p->x += p->vx * dt;
    p->y += p->vy * dt;
  }
  for (int i = 0; i < FLOATER_COUNT; ++i) {
    Floater* f = &d->floaters[i];
    if (f->life <= 0.0f) continue;
    f->life -= dt;
    f->y -= 40.0f * dt;
  }
  if (d->messageLife > 0.0f) d->messageLife -= dt;
}

/* The camera follows the ship and stays inside the world; a hit shakes it. */
static void MoveCamera(float dt) {
  Demo* d = &g_demo;
  d->camX = Clamp(d->shipX - SCREEN_W / 2, 0.0f, (float)(WORLD_W - SCREEN_W));
  d->camY = Clamp(d->shipY - SCREEN_H / 2, 0.0f, (float)(WORLD_H - SCREEN_H));
  if (d->shake > 0.0f) {
    d->shake -= dt;
    d->camX += Game_RandomRange(-4.0f, 4.0f);
    d->camY += Game_RandomRange(-4.0f, 4.0f);
  }
}

static void UpdateCursor(void) {
  Demo* d = &g_demo;
  const int mx = (int)d->kbz->GetValue(INPUT_MOUSE_X), my = (int)d->kbz->GetValue(INPUT_MOUSE_Y);
  d->hover = ButtonAt(mx, my);
  const char* shape = "ARROW";
  if (d->hover >= 0)
    shape = "FINGER_POINT";
  else if (mx >= MINIMAP_X && mx < MINIMAP_X + MINIMAP_W && my >= MINIMAP_Y && my < MINIMAP_Y + MINIMAP_H)
    shape = "SIZEALL";
  else if (my >= HUD_H && my < BAR_Y)
    shape = "CROSS";
  if (shape != d->cursor) { /* the host loads the cursor on every call: only call on a change */
    d->kbz->SetCursorShape(shape);
    d->cursor = shape;
  }
}

void Game_Update(float seconds) {
  Demo* d = &g_demo;
  const float dt = seconds > 0.1f ? 0.1f : seconds;
  d->time += dt;
  SteerShip(dt);
  TurnShip(dt);
  ZoomMinimap();
  Collide(dt);
  MoveParticles(dt);
  MoveCamera(dt);
  UpdateCursor();
}
