// The demo's painter: draws the pictures that the generic image maker has no shape for, as PNG files.
//
//   demo_paint stars <out.png>             256 x 256 opaque star field that tiles without seams
//   demo_paint ship <out.png>              a sheet of 8 headings of 32 x 32, clockwise from north, soft edges
//   demo_paint gem <index> <count> <out.png>   frame <index> of a spinning gem, 24 x 24, soft edges
//   demo_paint glow <out.png>              64 x 64 opaque glow that fades to black, for plain addition
//
// Shapes are sampled 4 x 4 times per pixel; the coverage becomes the alpha. Deterministic: the stars come
// from a fixed-seed generator, so every build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/png_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

struct Canvas {
  int width, height;
  std::vector<uint8_t> bytes;
  Canvas(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}
  void Set(int x, int y, Rgba c) {
    uint8_t* p = &bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    const double v[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(std::lround(std::clamp(v[i], 0.0, 1.0) * 255.0));
  }
  bool Save(const std::string& path) const { return kbz::tools::WriteRgbaPng(path, width, height, bytes.data()); }
};

uint32_t g_seed = 0x5EED1234u;
double Random() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<double>(g_seed >> 8) / 16777216.0;
}

struct Point {
  double x, y;
};

bool InPolygon(const std::vector<Point>& poly, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Paints a cell by asking `shade` for the colour of each of 16 sample points (alpha 0 = outside) and
// averaging them: colour weighted by coverage, alpha = coverage.
template <typename Shade>
void Supersample(Canvas& canvas, int left, int top, int width, int height, Shade shade) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgba sum;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const Rgba c = shade(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0);
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      Rgba out;
      if (sum.a > 0) out = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 16.0};
      canvas.Set(left + x, top + y, out);
    }
}

// Wrapped distance on a torus of the given size, so that the star field tiles.
double WrapDelta(double d, double size) {
  d = std::fmod(std::fabs(d), size);
  return std::min(d, size - d);
}

bool Stars(const std::string& out) {
  constexpr int kSize = 256;
  Canvas canvas(kSize, kSize);
  struct Blob {
    double x, y, radius;
    Rgba colour;
  };
  const Blob blobs[] = {{60, 70, 90, {0.16, 0.06, 0.22, 1}},
                        {190, 170, 110, {0.04, 0.10, 0.24, 1}},
                        {200, 40, 60, {0.10, 0.03, 0.14, 1}}};
  std::vector<Rgba> field(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Rgba c{0.02, 0.025, 0.07, 1};
      for (const Blob& b : blobs) {
        const double dx = WrapDelta(x - b.x, kSize), dy = WrapDelta(y - b.y, kSize);
        const double k = std::exp(-(dx * dx + dy * dy) / (b.radius * b.radius));
        c.r += b.colour.r * k;
        c.g += b.colour.g * k;
        c.b += b.colour.b * k;
      }
      field[static_cast<size_t>(y * kSize + x)] = c;
    }
  for (int i = 0; i < 110; ++i) {
    const int x = static_cast<int>(Random() * kSize), y = static_cast<int>(Random() * kSize);
    const double bright = 0.35 + 0.65 * Random() * Random();
    const double tint = Random();
    const Rgba star{bright * (tint > 0.8 ? 1.0 : 0.85), bright * 0.9, bright * (tint < 0.3 ? 1.0 : 0.8), 1};
    auto add = [&](int px, int py, double k) {
      Rgba& c = field[static_cast<size_t>(((py + kSize) % kSize) * kSize + (px + kSize) % kSize)];
      c.r += star.r * k;
      c.g += star.g * k;
      c.b += star.b * k;
    };
    add(x, y, 1.0);
    if (bright > 0.7) { /* the brightest get a small cross */
      add(x - 1, y, 0.4);
      add(x + 1, y, 0.4);
      add(x, y - 1, 0.4);
      add(x, y + 1, 0.4);
    }
  }
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) canvas.Set(x, y, field[static_cast<size_t>(y * kSize + x)]);
  return canvas.Save(out);
}

bool Ship(const std::string& out) {
  constexpr int kCell = 32;
  Canvas canvas(kCell * 8, kCell);
  const std::vector<Point> hull = {{16, 2.5}, {21, 16}, {28, 27}, {16, 22}, {4, 27}, {11, 16}};
  const std::vector<Point> flame = {{13, 23}, {19, 23}, {16, 31}};
  for (int heading = 0; heading < 8; ++heading) {
    const double angle = heading * kPi / 4.0;
    const double c = std::cos(angle), s = std::sin(angle);
    Supersample(canvas, heading * kCell, 0, kCell, kCell, [&](double x, double y) {
      // Turn the sample point back to the northward ship around the cell's centre.
      const double dx = x - 16, dy = y - 16;
      const double px = 16 + dx * c + dy * s, py = 16 - dx * s + dy * c;
      const double cockpit = (px - 16) * (px - 16) / 6.0 + (py - 12) * (py - 12) / 14.0;
      if (cockpit < 1.0) return Rgba{0.35 + 0.4 * (1 - cockpit), 0.85, 1.0, 1.0};
      if (InPolygon(hull, px, py)) {
        const double light = 0.65 + 0.35 * (1.0 - std::fabs(px - 16) / 12.0) - 0.2 * (py / 32.0);
        return Rgba{0.78 * light, 0.82 * light, 0.95 * light, 1.0};
      }
      if (InPolygon(flame, px, py)) {
        const double k = (py - 23) / 8.0;
        return Rgba{1.0, 0.75 - 0.45 * k, 0.2, 0.9 - 0.7 * k};
      }
      return Rgba{};
    });
  }
  return canvas.Save(out);
}

bool Gem(int index, int count, const std::string& out) {
  constexpr int kSize = 24;
  Canvas canvas(kSize, kSize);
  const double turn = kPi * index / count;  // half a turn over the animation: the shape is symmetric
  const double half = 1.0 + 8.5 * std::fabs(std::cos(turn));
  const double side = std::cos(turn) >= 0 ? 1.0 : -1.0;
  Supersample(canvas, 0, 0, kSize, kSize, [&](double x, double y) {
    const double dx = x - 12, dy = y - 12;
    if (std::fabs(dx) / half + std::fabs(dy) / 10.5 > 1.0) return Rgba{};
    // Two facets lit differently, their split swinging with the turn; a bright upper tip.
    const double facet = dx * side > -half * std::sin(turn) * 0.6 ? 1.0 : 0.6;
    const double tip = dy < -4 ? 0.25 : 0.0;
    return Rgba{0.15 + tip + 0.2 * facet, 0.55 + 0.4 * facet + tip, 0.45 + 0.3 * facet + tip, 1.0};
  });
  return canvas.Save(out);
}

bool Glow(const std::string& out) {
  constexpr int kSize = 64;
  Canvas canvas(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0);
      const double k = d >= 1.0 ? 0.0 : (1.0 - d) * (1.0 - d);
      canvas.Set(x, y, Rgba{0.45 * k, 0.6 * k, 1.0 * k, 1.0});  // opaque: black adds nothing
    }
  return canvas.Save(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: demo_paint stars|ship|glow <out.png>\n"
               "       demo_paint gem <index> <count> <out.png>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string kind = argv[1];
  bool ok = false;
  if (kind == "gem") {
    if (argc != 5) return Usage();
    const int index = std::atoi(argv[2]), count = std::atoi(argv[3]);
    if (count < 1 || count > 360 || index < 0 || index >= count) return Usage();
    ok = Gem(index, count, argv[4]);
  } else if (argc != 3) {
    return Usage();
  } else if (kind == "stars") {
    ok = Stars(argv[2]);
  } else if (kind == "ship") {
    ok = Ship(argv[2]);
  } else if (kind == "glow") {
    ok = Glow(argv[2]);
  } else {
    return Usage();
  }
  if (!ok) {
    std::fprintf(stderr, "demo_paint: cannot write '%s'\n", argv[argc - 1]);
    return 1;
  }
  return 0;
}
