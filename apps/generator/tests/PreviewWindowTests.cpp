// The preview window over a recording display object and over LupexE.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "apps/generator/forms/PreviewWindow.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/tests/FormsTestSupport.h"
#include "libs/display/LupexEView.h"

namespace generator {
namespace {

// A display object that notes what it is asked and reports a chosen sample
// under the pointer.
class RecordingDisplay final : public ILUPEXE {
 public:
  // The display lives on the test's stack, so references are not counted and Release must not
  // delete it.
  LONG AddRef() override { return 1; }
  LONG Release() override { return 0; }
  void SetAppearance(const LupexAppearance*) override {}
  DWORD SetParameter(DWORD, void*) override { return 0; }
  // Keeps the horizontal pair and the last pair of the six ranges. The index put into info is how
  // the window learns which sample lies under the pointer, so a test chooses the sample directly
  // and no pixel arithmetic is involved.
  bool BeginDraw(HDC, const RECT*, const float ranges[6], int samples, LupexDrawInfo* info, int) override {
    ++begins;
    lastSamples = samples;
    xRange = {ranges[0], ranges[1], ranges[4], ranges[5]};
    *info = LupexDrawInfo{};
    info->pointerIndex = pointer;
    return true;
  }
  int DrawData16(const std::int16_t* data, int samples, int channels, int, const COLORREF*, const float*,
                 const LupexMarker* m, int) override {
    // The samples are copied, since the buffer belongs to the caller and may change after the
    // call.
    drawn.assign(data, data + samples * channels);
    markers.clear();
    // The marker list has no length; an entry with flags 0 ends it.
    for (; m != nullptr && m->flags != 0; ++m) markers.push_back(*m);
    return 0;
  }
  // The 32-bit and float variants record nothing, so a window that drew through them would fail
  // the checks on the 16-bit trace.
  int DrawData32(const std::int32_t*, int, int, int, const COLORREF*, const float*, const LupexMarker*, int) override {
    return 0;
  }
  int DrawDataFloat(const float*, int, int, int, const COLORREF*, const float*, const LupexMarker*, int) override {
    return 0;
  }
  int EndDraw() override {
    ++ends;
    return 0;
  }
  bool OnMouseMove(const RECT*, DWORD keys, DWORD position) override {
    moves.push_back({keys, position});
    return true;
  }
  // The position packs y into the high 16 bits and x into the low ones: 30, 40 arrives as 40 << 16
  // | 30.
  bool OnMouseButton(const RECT*, DWORD keys, DWORD position, int command) override {
    buttons.push_back({keys, position, static_cast<DWORD>(command)});
    return false;
  }

  int pointer = 0;
  int begins = 0, ends = 0, lastSamples = 0;
  std::vector<float> xRange;
  std::vector<std::int16_t> drawn;
  std::vector<LupexMarker> markers;
  std::vector<std::vector<DWORD>> moves, buttons;
};

// A marker's position field holds the bits of a float, not an integer, so it has to be read back
// bit for bit.
float X(const LupexMarker& m) { return std::bit_cast<float>(m.position); }

// The window's surroundings are plain fields here, and what it tells the main window is logged as
// text in calls, so the order of the calls can be checked too. The callbacks read the fields when
// called, which lets a test change the memory size, the selected parameter or the display after
// the form exists.
class PreviewWindow : public GeneratorFormTest {
 protected:
  void Create(ILUPEXE* d) {
    display = d;
    PreviewHost host;
    host.settings = &settings;
    host.display = [this] { return display; };
    host.file = [this] { return &file; };
    host.conversion = [this] { return conversion; };
    host.selectedParameter = [this] { return selected; };
    host.memorySize = [this] { return memory; };
    host.setBlockStart = [this](double x) { calls.push_back("start " + std::to_string(static_cast<int>(x))); };
    host.setBlockSize = [this](double x) { calls.push_back("size " + std::to_string(static_cast<int>(x))); };
    host.showParameter = [this](int p) { calls.push_back("show " + std::to_string(p)); };
    // The form works on these two arrays themselves, so Load and Block may fill them after Create,
    // and the markers it moves are seen here.
    host.previewRange = range;
    host.previewMarkers = markers;
    form = std::make_unique<TForm6>(nullptr, std::move(host));
  }
  void Load(int words) {
    file.samples.resize(static_cast<std::size_t>(words));
    // A sawtooth of 200 samples from -30000 to 29700 in steps of 300, which stays within 16 bits.
    for (int i = 0; i < words; ++i) file.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i % 200 - 100) * 300);
    file.lastIndex = words - 1;
    // The generation differs after each load, so a trace converted from earlier samples can be
    // told from a current one.
    ++file.generation;
    const float r[6] = {0, static_cast<float>(words - 1), -9192, 9191, -9192, 9191};
    std::copy(r, r + 6, range);
  }
  // The markers the main window sets for a block: the cursor line at 0.
  void Block(int start, int size) {
    const auto at = [](int x) { return std::bit_cast<DWORD>(static_cast<float>(x)); };
    markers[0] = LupexMarker{0x40000002, 0xFF0000, 0xFF0000, at(0), 0};
    markers[1] = LupexMarker{0x40000002, 0x00FF00, 0x00FF00, at(start), 0};
    // The end marker stands on the last sample of the block: start 100 and size 50 give 149.
    markers[2] = LupexMarker{0x40000002, 0x00FF00, 0x00FF00, at(start + size - 1), 0};
    markers[3] = LupexMarker{};
  }

  GeneratorSettings settings;
  SignalFile file;
  FileConversion conversion;
  int selected = kParamAmplitude;
  int memory = 131072;
  ILUPEXE* display = nullptr;
  float range[6] = {};
  LupexMarker markers[4] = {};
  std::vector<std::string> calls;
  std::unique_ptr<TForm6> form;
};

TEST_F(PreviewWindow, MousePicks) {
  RecordingDisplay d;
  Create(&d);
  Load(1000);
  Block(0, 2);
  struct Case {
    const char* what;
    TMouseButton button;
    int pointer, startBefore, sizeBefore, memory, parameter;
    int start, size;
    bool shown;
  };
  // A left press moves the start and shortens the block to what fits: from 950 of 1000 samples 50
  // remain, and a memory of 256 cuts 600 to 256. A block has at least 2 samples, so a press on 999
  // starts at 998. A right press sets the size from the start: 10 from 0 gives 10, a press left of
  // the start gives 2, and one on 999 takes the block from 990 through the last sample. The
  // parameter is shown again when it is the block's start or size.
  const Case cases[] = {
      {"left keeps the size where it fits", mbLeft, 950, 0, 100, 131072, kParamAmplitude, 950, 50, false},
      {"left at the last sample", mbLeft, 999, 0, 100, 131072, kParamAmplitude, 998, 2, false},
      {"left cut to the memory", mbLeft, 10, 0, 600, 256, kParamAmplitude, 10, 256, false},
      {"right at 10 from 0", mbRight, 10, 0, 100, 131072, kParamBlockSize, 0, 10, true},
      {"right left of the start", mbRight, 5, 20, 100, 131072, kParamBlockStart, 20, 2, true},
      {"right at the last sample", mbRight, 999, 990, 4, 131072, kParamAmplitude, 990, 10, false},
  };
  form->Show();
  Application->ProcessMessages();
  for (const Case& c : cases) {
    // The starting block is set for each case, so no case depends on the pick before it.
    form->pick.pickedStart = c.startBefore;
    form->pick.pickedSize = c.sizeBefore;
    memory = c.memory;
    selected = c.parameter;
    // The sample under the pointer is the display's answer to the move onto it.
    d.pointer = c.pointer;
    d.buttons.clear();
    calls.clear();
    const std::string button = c.button == mbLeft ? "Left" : "Right";
    // The move has to come first: it draws, and the display's answer becomes the cursor index that
    // the press then picks with.
    ASSERT_EQ(Steps("move Form6.PaintBox1 30 40\n"), "") << c.what;
    EXPECT_EQ(form->pick.cursorIndex, c.pointer) << c.what;
    ASSERT_EQ(Steps("press Form6.PaintBox1 30 40 " + button + "\nrelease Form6.PaintBox1 30 40 " + button + "\n"), "")
        << c.what;
    EXPECT_EQ(form->pick.pickedStart, c.start) << c.what;
    EXPECT_EQ(form->pick.pickedSize, c.size) << c.what;
    std::vector<std::string> expected = {"start " + std::to_string(c.start), "size " + std::to_string(c.size)};
    if (c.shown) expected.push_back("show " + std::to_string(c.parameter));
    EXPECT_EQ(calls, expected) << c.what;
    // One entry for a press and a release: the release is not passed on to the display.
    ASSERT_EQ(d.buttons.size(), 1u) << c.what;
    EXPECT_EQ(d.buttons[0], (std::vector<DWORD>{c.button == mbLeft ? 1u : 2u, 40u << 16 | 30u, 0u})) << c.what;
    ASSERT_EQ(d.markers.size(), 3u) << c.what;
    // The host callbacks merely log, so it is the form itself that moves the two block markers,
    // and it has drawn them again by now.
    EXPECT_EQ(X(d.markers[1]), c.start) << c.what;
    EXPECT_EQ(X(d.markers[2]), c.start + c.size - 1) << c.what;
  }
  // Each drawing that was begun has been ended.
  EXPECT_EQ(d.begins, d.ends);
  // A double click toggles the zoom pane (its first press picks, as any press does).
  d.buttons.clear();
  ASSERT_EQ(Steps("dblclick Form6.PaintBox1 30 40\n"), "");
  ASSERT_FALSE(d.buttons.empty());
  // The zoom request is command 3, with position 0 rather than the pointer's. It comes last, after
  // the entry of the first press.
  EXPECT_EQ(d.buttons.back(), (std::vector<DWORD>{1, 0, 3}));
  // A move puts the cursor line on the sample under the pointer and draws, a button held or not.
  d.pointer = 123;
  form->DrawPreview();
  int begins = d.begins;
  ASSERT_EQ(Steps("move Form6.PaintBox1 7 9 Left\n"), "");
  EXPECT_EQ(d.moves.back(), (std::vector<DWORD>{1, 9u << 16 | 7u}));
  EXPECT_EQ(d.begins, begins + 1);
  begins = d.begins;
  // One drawing for both steps: the move draws, the release does not.
  ASSERT_EQ(Steps("release Form6.PaintBox1 7 9\nmove Form6.PaintBox1 8 10\n"), "");
  EXPECT_EQ(d.moves.back(), (std::vector<DWORD>{0, 10u << 16 | 8u}));
  EXPECT_EQ(d.begins, begins + 1);
  // The cursor marker keeps its flags and colour; its position alone changes.
  EXPECT_EQ(d.markers[0].flags, 0x40000002u);
  EXPECT_EQ(d.markers[0].colour, 0xFF0000u);
  EXPECT_EQ(X(d.markers[0]), 123);
}

TEST_F(PreviewWindow, TheTraceIsTheConvertedFileShiftedByTwo) {
  RecordingDisplay d;
  Create(&d);
  Load(1000);
  Block(100, 50);
  form->DrawPreview();
  EXPECT_EQ(d.lastSamples, 1000);
  EXPECT_EQ(d.xRange, (std::vector<float>{0, 999, -9192, 9191}));
  ASSERT_EQ(d.drawn.size(), 1000u);
  // The shift takes 16-bit samples to 14 bits and keeps the sign: -30000 becomes -7500 and 29700
  // becomes 7425, inside the vertical range of -9192 to 9191.
  EXPECT_EQ(d.drawn[0], file.samples[0] >> 2);
  EXPECT_EQ(d.drawn[999], file.samples[999] >> 2);
  ASSERT_EQ(d.markers.size(), 3u);
  EXPECT_EQ(X(d.markers[0]), 0);
  EXPECT_EQ(X(d.markers[1]), 100);
  EXPECT_EQ(X(d.markers[2]), 149);
  EXPECT_EQ(d.markers[1].colour, 0x00FF00u);
  // Converted once until what the conversion reads changes.
  form->DrawPreview();
  // Two drawings, one conversion: the second reuses the converted samples.
  EXPECT_EQ(form->Conversions(), 1u);
  conversion.nonSigned = true;
  form->DrawPreview();
  EXPECT_EQ(form->Conversions(), 2u);
  // Unsigned reading moves a sample by half the 16-bit range: -30000 + 32768 = 2768, drawn as 692.
  // The cast wraps sums that no longer fit.
  EXPECT_EQ(d.drawn[0], static_cast<std::int16_t>(file.samples[0] + 0x8000) >> 2);
  // Without the display library nothing is drawn and the mouse does nothing.
  display = nullptr;
  form->Show();
  Application->ProcessMessages();
  // The count is taken after the window is shown, so the check covers the direct drawing and the
  // mouse steps that follow.
  const int begins = d.begins;
  form->DrawPreview();
  ASSERT_EQ(Steps("move Form6.PaintBox1 1 1\npress Form6.PaintBox1 1 1\nrelease Form6.PaintBox1 1 1\n"
                  "dblclick Form6.PaintBox1 1 1\n"),
            "");
  EXPECT_EQ(d.begins, begins);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PreviewWindow, AFileDrawnByLupexE) {
  ILUPEXE* lupex = new lupex::LupexEView(nullptr, nullptr);
  lupex->AddRef();  // as the module hands it out
  LupexPointerCursor cursor{3, 0x80C080, 0, 0, 0};
  lupex->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  Create(lupex);
  Load(20000);
  Block(4000, 6000);
  form->Show();
  Application->ProcessMessages();
  Picture(form.get(), "generator-preview.png");
  // The form goes before the display's reference is released, since it may use the display as long
  // as it lives.
  form.reset();
  lupex->Release();
}

}  // namespace
}  // namespace generator
