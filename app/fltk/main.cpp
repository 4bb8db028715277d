// tamsu for Linux: program start of the conversion dialog (FLTK). Takes no
// arguments: the exchange file and the settings file sit beside the program.
#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <array>
#include <cmath>
#include <csignal>
#include <numbers>

#include "app/fltk/Form1Window.h"
#include "platform/escape_key.h"
#include "platform/paths.h"

namespace {

constexpr int kIconSize = 32;

// The program's icon: a disc cut into a fan of eight triangles, the picture of
// what the program does. app/win32/make_icon.py draws the same for Windows.
std::array<unsigned char, kIconSize * kIconSize * 4> DrawIcon() {
  std::array<unsigned char, kIconSize * kIconSize * 4> pixels{};
  const double centre = (kIconSize - 1) / 2.0;
  const double radius = kIconSize / 2.0 - 1.5;
  const int fan = 8;
  const double sector = 2 * std::numbers::pi / fan;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double dx = x - centre, dy = centre - y;
      double angle = std::atan2(dy, dx);
      if (angle < 0) angle += 2 * std::numbers::pi;
      const int k = static_cast<int>(angle / sector) % fan;
      const double local = angle - (k + 0.5) * sector;
      // Distance from the centre to the polygon's edge in this direction.
      const double edge = radius * std::cos(sector / 2) / std::cos(local);
      const double distance = std::hypot(dx, dy);
      unsigned char* p = &pixels[(y * kIconSize + x) * 4];
      if (distance > edge + 0.5) continue;  // transparent
      const bool outline = distance > edge - 1.0;
      const bool dark = k % 2 == 0;
      const unsigned char r = outline ? 20 : dark ? 40 : 192;
      const unsigned char g = outline ? 80 : dark ? 140 : 220;
      const unsigned char b = outline ? 20 : dark ? 60 : 192;
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 255;
    }
  }
  return pixels;
}

bool EscapeHeld() { return Fl::get_key(FL_Escape) != 0; }

}  // namespace

int main() {
  // Past the file-size limit a write then fails (EFBIG) and the answer is given
  // up cleanly, instead of the program being killed half-way through the file.
  std::signal(SIGXFSZ, SIG_IGN);
  // Tahoma's place: a Gothic face that has the Japanese glyphs.
  Fl::set_font(FL_FREE_FONT, " IPAGothic");
  g_dialogFont = FL_FREE_FONT;
  fl_message_font(g_dialogFont, kDialogFontSize);
  fl_close = "OK";
  Fl::visible_focus(1);

  SetEscapeProbe(EscapeHeld);

  static const auto iconPixels = DrawIcon();
  static Fl_RGB_Image icon(iconPixels.data(), kIconSize, kIconSize, 4);
  Fl_Window::default_icon(&icon);

  Form1Window form1(ProgramPath());
  form1.Open();
  Fl::run();
  return form1.Failed() ? 1 : 0;
}
