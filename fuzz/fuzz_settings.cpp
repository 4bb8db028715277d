// Fuzz target of the dialog's settings file: the bytes are written as the
// settings file beside a program in a scratch folder and read by
// TForm1::OpenDatFile. Whatever the file holds, the settings must come out in
// range, and writing them back with SaveDatFile and reading that file again
// must give the very same settings.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/Unit1.h"

namespace {

namespace fs = std::filesystem;

// OpenDatFile never touches the view; SaveDatFile only says in the status
// line that a settings file which is no regular file was left alone.
class NoView : public TForm1View {
 public:
  void MoveWindow(int32_t, int32_t) override {}
  std::pair<int32_t, int32_t> WindowPosition() const override { return {0, 0}; }
  std::u16string EditText() const override { return {}; }
  void SetEditText(std::u16string_view) override {}
  bool Checked(int) const override { return false; }
  void SetChecked(int, bool) override {}
  void SetStatus(std::u16string_view) override {}
  void Close() override {}
  void ShowMessage(std::u16string_view) override {}
  void SelectEditText() override {}
  bool ByTolerance() const override { return false; }
  void SetByTolerance(bool) override {}
  std::u16string ToleranceText() const override { return {}; }
  void SetToleranceText(std::u16string_view) override {}
  void SelectToleranceText() override {}
  void FocusControl(ControlId) override {}
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// A scratch folder for one run, removed when it ends; in memory where the
// system has such a folder, as every run flushes the file it writes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tamsu-fuzz-settings-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Settings {
  int32_t Fmx, Fmy, sep;
  bool ch1, ch2, ch3, ch4, ch5;
  bool byTolerance;
  double tolerance;
  bool operator==(const Settings&) const = default;
};

Settings Of(const TForm1& form) {
  return {form.Fmx, form.Fmy, form.sep, form.ch1,         form.ch2,
          form.ch3, form.ch4, form.ch5, form.byTolerance, form.tolerance};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ScratchFolder folder;
  NoView view;
  TForm1 form(view, folder.path() / "tamsu");
  form.DatFile = folder.path() / "tamsu.dat";
  {
    std::ofstream out(form.DatFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(out.good());
  }
  form.OpenDatFile();
  const Settings read = Of(form);
  Check(read.sep >= kMinDivisions && read.sep <= kMaxDivisions);
  Check(read.tolerance >= kMinTolerance && read.tolerance <= kMaxTolerance);

  form.SaveDatFile();
  Check(fs::exists(form.DatFile));
  form.OpenDatFile();
  Check(Of(form) == read);
  return 0;
}
