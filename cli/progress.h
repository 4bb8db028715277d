// The progress line of tamsu-convert: the phase of the work and, where
// known, a percentage, drawn on stderr once the run has taken longer than a
// second. Drawn only when the work reports a change, and at most five times
// a second, so the hot loops pay next to nothing for it.
#pragma once

#include <chrono>
#include <cstddef>

class ProgressLine {
 public:
  enum Phase : int {
    kReading,
    kConverting,
    kBuildingAnswer,
    kDrawing,
    kSaving,
  };

  /// Draws nothing at all when `enabled` is false.
  explicit ProgressLine(bool enabled);
  ~ProgressLine();  ///< Stop()
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Switches to `phase`; `percent` is -1 when the phase has no measure.
  void Set(Phase phase, int percent = -1);

  /// Wipes the line so that messages can follow; draws nothing afterwards.
  void Stop();

 private:
  bool enabled_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
  int lastPhase_ = -1;
  size_t drawnWidth_ = 0;  // characters on the line now
};
