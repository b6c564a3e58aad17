/* Comet Garden, the demo game: drawing a frame with every blend mode, text layout and the minimap target. */
#include <stdio.h>
#include <string.h>

#include "demo.h"

int Draw_TextWidth(const Font* font, const char* text) {
  int width = 0;
  if (font == NULL) return 0;
  for (; *text != 0; ++text) width += font->glyphs[(unsigned char)*text].advance;
  return width;
}

static float Within(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

/* Screen position of a world point. */
static int SX(float x) { return (int)(x - g_demo.camX); }
static int SY(float y) { return (int)(y - g_demo.camY); }

static void Background(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  Bitmap* tile = d->a.stars;
  k->SetBlendMode(BLEND_ONE, BLEND_ZERO); /* plain copy: the tile is opaque */
  k->SetAlpha(1.0f);
  if (tile->width <= 0 || tile->height <= 0) {
    k->SetColor(0.02f, 0.02f, 0.08f, 1.0f);
    k->FillRect(0, 0, SCREEN_W, SCREEN_H);
    return;
  }
  /* A slower parallax scroll; DrawBitmap clips the tiles at the screen's edges. */
  const int ox = (int)(d->camX * 0.5f) % tile->width, oy = (int)(d->camY * 0.5f) % tile->height;
  for (int y = -oy; y < SCREEN_H; y += tile->height)
    for (int x = -ox; x < SCREEN_W; x += tile->width) k->DrawBitmap(tile, x, y);

  /* The world's border as lines. */
  k->SetColor(0.35f, 0.4f, 0.9f, 1.0f);
  const int l = SX(0.0f), t = SY(0.0f), r = SX((float)WORLD_W) - 1, b = SY((float)WORLD_H) - 1;
  k->DrawLine(0, l, t, r, t);
  k->DrawLine(0, r, t, r, b);
  k->DrawLine(0, r, b, l, b);
  k->DrawLine(0, l, b, l, t);
}

static void Sprites(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  k->SetAlpha(1.0f);
  for (int i = 0; i < GEM_COUNT; ++i) { /* one animation record: select each gem's frame before drawing it */
    const Gem* gem = &d->gems[i];
    k->SelectFrame(d->a.gem, (int)(gem->phase * 10.0f));
    k->DrawBitmap(d->a.gem, SX(gem->x) - d->a.gem->width / 2, SY(gem->y) - d->a.gem->height / 2);
  }
  for (int i = 0; i < ROCK_COUNT; ++i) { /* binary alpha: the blend copies pixels or leaves them */
    const Rock* r = &d->rocks[i];
    k->DrawBitmap(d->a.rock, SX(r->x) - d->a.rock->width / 2, SY(r->y) - d->a.rock->height / 2);
  }
  /* The engine glows while it thrusts: plain addition, black adds nothing. */
  if (d->thrusting) {
    k->SetBlendMode(BLEND_ONE, BLEND_ONE);
    k->DrawBitmap(d->a.glow, SX(d->shipX) - d->a.glow->width / 2, SY(d->shipY) - d->a.glow->height / 2);
    k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  }
  /* The ship, blinking while it recovers from a hit. With the extension interface: the north-facing cell
     turned smoothly to the ship's angle and tinted (red after a hit, warmer with the combo); without it, the
     sheet's cell for the heading. */
  if (d->hitCooldown <= 0.0f || ((int)(d->hitCooldown * 20.0f) & 1) == 0) {
    if (KBZ_EXT_HAS(d->ext, DrawBitmapTransformed)) {
      const Rect north = {0, 0, SHIP_FRAME, SHIP_FRAME};
      const int warmth = d->combo > 5 ? 5 : d->combo - 1; /* 0..5: less blue with each gem of a combo */
      KbzTransform t;
      memset(&t, 0, sizeof t);
      t.size = (int32_t)sizeof t;
      t.x = (float)SX(d->shipX);
      t.y = (float)SY(d->shipY);
      t.originX = SHIP_FRAME / 2.0f;
      t.originY = SHIP_FRAME / 2.0f;
      t.scaleX = 1.0f;
      t.scaleY = 1.0f;
      t.angle = d->angle;
      t.tint = d->hitCooldown > 0.0f ? 0xFFFF7060u : 0xFF000000u | 0xFFFF00u | (uint32_t)(255 - 30 * warmth);
      t.flags = KBZ_BILINEAR;
      d->ext->DrawBitmapTransformed(d->a.ship, &north, &t);
    } else {
      const int left = d->heading * SHIP_FRAME;
      k->DrawBitmapPart(d->a.ship, SX(d->shipX) - SHIP_FRAME / 2, SY(d->shipY) - SHIP_FRAME / 2, left, 0,
                        left + SHIP_FRAME, SHIP_FRAME);
    }
  }
}

static void Particles(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_ONE); /* additive, scaled by the picture's alpha and the global alpha */
  for (int i = 0; i < PARTICLE_COUNT; ++i) {
    const Particle* p = &d->particles[i];
    if (p->life <= 0.0f) continue;
    Bitmap* spark = d->a.spark[p->kind];
    k->SetAlpha(p->life / p->maxLife);
    k->DrawBitmap(spark, SX(p->x) - spark->width / 2, SY(p->y) - spark->height / 2);
  }
  /* Rising scores: centred text follows the global alpha like any bitmap. */
  k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  k->SetTextLayout(TEXT_CENTER, 0);
  for (int i = 0; i < FLOATER_COUNT; ++i) {
    const Floater* f = &d->floaters[i];
    if (f->life <= 0.0f) continue;
    k->SetAlpha(f->life > 1.0f ? 1.0f : f->life);
    k->PrintText(d->a.title, SX(f->x), SY(f->y), "%s", f->text);
  }
}

static void Minimap(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  Bitmap* map = d->a.minimap;
  /* Zoomed in (the mouse wheel), the map follows the ship, kept within the world. */
  const float s = (float)MINIMAP_W / (float)WORLD_W * (float)(d->mapZoom > 1 ? d->mapZoom : 1);
  const float ox = d->mapZoom > 1 ? Within(d->shipX * s - MINIMAP_W / 2.0f, 0.0f, WORLD_W * s - MINIMAP_W) : 0.0f;
  const float oy = d->mapZoom > 1 ? Within(d->shipY * s - MINIMAP_H / 2.0f, 0.0f, WORLD_H * s - MINIMAP_H) : 0.0f;
  if (!k->SetRenderTarget(map)) return;
  k->SetBlendMode(BLEND_ONE, BLEND_ZERO);
  k->SetAlpha(1.0f);
  k->SetColor(0.04f, 0.06f, 0.16f, 1.0f);
  k->FillRect(0, 0, MINIMAP_W, MINIMAP_H);
  k->SetColor(0.55f, 0.5f, 0.45f, 1.0f);
  for (int i = 0; i < ROCK_COUNT; ++i)
    k->FillRect((int)(d->rocks[i].x * s - ox) - 1, (int)(d->rocks[i].y * s - oy) - 1, 3, 3);
  k->SetColor(0.3f, 1.0f, 0.6f, 1.0f);
  for (int i = 0; i < GEM_COUNT; ++i)
    k->FillRect((int)(d->gems[i].x * s - ox) - 1, (int)(d->gems[i].y * s - oy) - 1, 2, 2);
  k->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  const int vx = (int)(d->camX * s - ox), vy = (int)(d->camY * s - oy);
  const int vw = (int)(SCREEN_W * s), vh = (int)(SCREEN_H * s);
  k->DrawLine(0, vx, vy, vx + vw, vy);
  k->DrawLine(0, vx + vw, vy, vx + vw, vy + vh);
  k->DrawLine(0, vx + vw, vy + vh, vx, vy + vh);
  k->DrawLine(0, vx, vy + vh, vx, vy);
  k->SetColor(1.0f, 0.8f, 0.2f, 1.0f);
  k->FillRect((int)(d->shipX * s - ox) - 2, (int)(d->shipY * s - oy) - 2, 4, 4);
  k->SetRenderTarget(NULL); /* back to the frame buffer */

  /* A hard shadow with the black-box mode, then the map blended at 85 %. */
  k->SetBlendMode(BLEND_ZERO, BLEND_ZERO);
  k->DrawBitmap(map, MINIMAP_X + 3, MINIMAP_Y + 3);
  k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  k->SetAlpha(0.85f);
  k->DrawBitmap(map, MINIMAP_X, MINIMAP_Y);
}

static void Hud(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  char text[64];

  /* Translucent bar: a blended fill. */
  k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  k->SetAlpha(0.7f);
  k->SetColor(0.05f, 0.05f, 0.15f, 1.0f);
  k->FillRect(0, 0, SCREEN_W, HUD_H);
  k->SetAlpha(1.0f);
  k->SetColor(0.4f, 0.5f, 1.0f, 1.0f);
  k->DrawLine(0, 0, HUD_H, SCREEN_W, HUD_H);

  const int hudTop = (HUD_H - d->a.hud->lineHeight) / 2;
  /* The host's frame-rate overlay (F1 in the console) is an opaque box in the top left corner, as wide as the
     rate printed with this font: the score starts right of the widest rate a run shows. */
  const int scoreX = 8 + Draw_TextWidth(d->a.hud, "0000.00");
  k->SetTextLayout(0, 0); /* plain */
  k->PrintText(d->a.hud, scoreX, hudTop, "SCORE %06d  x%d", d->score, d->combo);
  snprintf(text, sizeof text, "MUSIC %s  VOL %d%%", Sound_PieceName(d->musicPiece), (int)(d->volume * 100.0f + 0.5f));
  k->PrintText(d->a.hud, SCREEN_W - 8 - Draw_TextWidth(d->a.hud, text), hudTop, "%s", text);
  k->SetTextLayout(TEXT_CENTER, 0);
  k->PrintText(d->a.title, SCREEN_W / 2, (HUD_H - d->a.title->lineHeight) / 2, "Comet Garden");

  if (d->messageLife > 0.0f) {
    k->SetAlpha(d->messageLife > 1.0f ? 1.0f : d->messageLife);
    k->PrintText(d->a.title, SCREEN_W / 2, 150, "%s", d->message);
    k->SetAlpha(1.0f);
  }
}

static void HelpPanel(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  k->SetAlpha(0.55f);
  k->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
  k->FillRect(PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
  k->SetAlpha(1.0f);
  k->SetTextLayout(TEXT_WRAP, PANEL_W - 16); /* wrapped at spaces */
  k->PrintText(d->a.hud, PANEL_X + 8, PANEL_Y + 6, "%s", d->helpText);
}

static void Buttons(void) {
  Demo* d = &g_demo;
  ServicesTable* k = d->kbz;
  k->SetBlendMode(BLEND_ONE, BLEND_ZERO);
  k->SetAlpha(1.0f);
  k->SetColor(0.08f, 0.08f, 0.2f, 1.0f);
  k->FillRect(0, BAR_Y, SCREEN_W, SCREEN_H - BAR_Y);
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    const Button* b = &d->buttons[i];
    const int lit = i == d->hover;
    k->SetBlendMode(BLEND_ONE, BLEND_ZERO);
    if (lit)
      k->SetColor(0.3f, 0.45f, 0.95f, 1.0f);
    else
      k->SetColor(0.16f, 0.2f, 0.42f, 1.0f);
    k->FillRect(b->x, b->y, b->w, b->h);
    k->SetColor(0.6f, 0.7f, 1.0f, 1.0f);
    k->DrawLine(0, b->x, b->y, b->x + b->w, b->y);
    k->DrawLine(0, b->x, b->y + b->h - 1, b->x + b->w, b->y + b->h - 1);
    k->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    k->SetTextLayout(TEXT_CENTER, 0);
    k->PrintText(d->a.hud, b->x + b->w / 2, b->y + (b->h - d->a.hud->lineHeight) / 2, "%s", b->label);
  }
  /* A glow over the hovered button: plain addition of an opaque picture that fades to black. */
  if (d->hover >= 0) {
    const Button* b = &d->buttons[d->hover];
    Bitmap* glow = d->a.glow;
    k->SetBlendMode(BLEND_ONE, BLEND_ONE);
    k->DrawBitmap(glow, b->x + b->w / 2 - glow->width / 2, b->y + b->h / 2 - glow->height / 2);
  }
}

void Draw_Frame(void) {
  Background();
  Sprites();
  Particles();
  Minimap();
  Hud();
  HelpPanel();
  Buttons();
  /* The host's frame-rate overlay prints with whatever text layout is current and does not set one: leave
     the plain layout, or its digits would be centred on the screen's left edge. */
  g_demo.kbz->SetTextLayout(0, 0);
}
