// The dialog without a window, for tests that run it as a program of its own
// (under the fault shim): shows the form for a program in FOLDER, presses OK
// with the settings' choices, and exits as the dialog program would. The
// message box texts go to stderr, one per line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "app/Unit1.h"
#include "platform/text_codec.h"

namespace {

class HeadlessView : public TForm1View {
 public:
  void MoveWindow(int32_t left, int32_t top) override { position_ = {left, top}; }
  std::pair<int32_t, int32_t> WindowPosition() const override { return position_; }
  std::u16string EditText() const override { return edit_; }
  void SetEditText(std::u16string_view text) override { edit_ = text; }
  bool Checked(int box) const override { return boxes_[box - 1]; }
  void SetChecked(int box, bool checked) override { boxes_[box - 1] = checked; }
  void SetStatus(std::u16string_view) override {}
  void Close() override { form->FormClose(); }
  void ShowMessage(std::u16string_view text) override {
    std::fprintf(stderr, "message: %s\n", Utf8FromText(text).c_str());
  }
  void SelectEditText() override {}
  bool ByTolerance() const override { return byTolerance_; }
  void SetByTolerance(bool byTolerance) override { byTolerance_ = byTolerance; }
  std::u16string ToleranceText() const override { return tolerance_; }
  void SetToleranceText(std::u16string_view text) override { tolerance_ = text; }
  void SelectToleranceText() override {}
  void FocusControl(ControlId) override {}

  TForm1* form = nullptr;

 private:
  bool byTolerance_ = false;
  std::u16string tolerance_;
  std::pair<int32_t, int32_t> position_{0, 0};
  std::u16string edit_;
  bool boxes_[5] = {};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tamsu_dialog_driver FOLDER\n");
    return 2;
  }
  HeadlessView view;
  TForm1 form(view, std::filesystem::path(argv[1]) / "tamsu");
  view.form = &form;
  form.FormShow();
  form.Button1Click();
  return form.Failed() ? 1 : 0;
}
