// Fuzz target of tamsu-convert's command line: the bytes are split at NUL
// and newline into the arguments after the program name. Parsing must not
// crash, and what it accepts must be runnable: divisions within 3..999, at
// least one kind, --info never with --output, a reason for every usage error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"tamsu-convert"};
  args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\n') {
      args.emplace_back();
    } else {
      args.back() += c;
    }
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  CliOptions options;
  std::string error;
  const ParseOutcome outcome =
      ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
  switch (outcome) {
    case ParseOutcome::kRun: {
      const ConversionChoices& c = options.choices;
      Check(c.divisions >= kMinDivisions && c.divisions <= kMaxDivisions);
      Check(c.fullCircles || c.sectors || c.segments || c.outsideCircles || c.rings);
      Check(!(options.info && !options.output.empty()));
      break;
    }
    case ParseOutcome::kUsageError:
      Check(!error.empty());
      break;
    case ParseOutcome::kHelp:
    case ParseOutcome::kVersion:
      break;
  }
  return 0;
}
