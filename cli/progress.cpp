// The progress line of tamsu-convert.
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// A run that ends within this second draws nothing: Set returns early until it has passed since
// construction, so quick conversions leave stderr untouched.
constexpr auto kQuietStart = std::chrono::seconds(1);
// Within one phase, redraws come at least this far apart, so a hot loop reporting each percentage
// pays only a clock read and a compare.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

const char* PhaseName(int phase) {
  switch (phase) {
    case ProgressLine::kReading:
      return "reading the exchange file";
    case ProgressLine::kConverting:
      return "converting solids";
    case ProgressLine::kBuildingAnswer:
      return "building the answer";
    case ProgressLine::kDrawing:
      return "drawing the picture";
    case ProgressLine::kSaving:
      return "saving";
    default:
      return "working";
  }
}

}  // namespace

ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::Set(Phase phase, int percent) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // lastPhase_ starts at -1, so the first Set after the quiet second always draws.
  if (now - start_ < kQuietStart) return;
  // A new phase is shown at once; a new percentage only now and then.
  if (phase == lastPhase_ && now - lastDrawn_ < kRedrawEvery) return;
  lastPhase_ = phase;
  lastDrawn_ = now;

  std::string line = "tamsu-convert: ";
  line += PhaseName(phase);
  if (percent >= 0) {
    line += ' ';
    line += std::to_string(percent);
    line += '%';
  }
  line += "...";
  // Covers a longer earlier line: after "tamsu-convert: converting solids 40%...", the shorter
  // "tamsu-convert: saving..." is padded with blanks to the width drawn before, and drawnWidth_
  // keeps the widest line so far.
  const size_t width = line.size();
  if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');  // cover the longer line
  drawnWidth_ = std::max(drawnWidth_, width);
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
}

void ProgressLine::Stop() {
  if (enabled_ && drawnWidth_ > 0) {
    // Blanks as wide as the widest line, between two carriage returns, leave the cursor at the
    // start of an empty line; clearing enabled_ makes later Set calls, and the destructor's Stop,
    // do nothing.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawnWidth_), "");
    std::fflush(stderr);
  }
  enabled_ = false;
}
