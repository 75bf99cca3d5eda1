// A program on a real display server, driven as a person drives it: a display server of the
// test's own (Xvfb, no window manager), the program on the X11 platform with a run-script pipe to
// look at it (list, state, focus, where, expect, png), and real key presses and pointer clicks
// made by the display server's test extension, which reach the program as a keyboard and a mouse
// do.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace qortest {

// A display server of its own: ":N", empty when it cannot be started.
class VirtualDisplay {
 public:
  std::string Start(const std::string& dir, int width, int height) {
    const std::string number = dir + "/display.txt";
    std::filesystem::remove(number);
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!server_.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"}, {}, {}, number,
                       dir + "/xvfb.txt"))
      return {};
    for (int i = 0; i < 500 && server_.Running(); ++i) {
      const std::string text = ReadFile(number);
      if (!text.empty() && text.back() == '\n') return name_ = ":" + text.substr(0, text.size() - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  const std::string& Name() const { return name_; }

 private:
  ProgramRun server_;
  std::string name_;
};

// The keyboard and the mouse of a display server.
class RealInput {
 public:
  ~RealInput() {
    if (display_) XCloseDisplay(display_);
  }
  bool Open(const std::string& name) {
    display_ = XOpenDisplay(name.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
  }

  // Presses a key with the modifiers held ("Ctrl", "Shift", "Alt"), then lets all go.
  void Key(KeySym key, std::initializer_list<KeySym> held = {}) {
    for (KeySym m : held) Press(m, true);
    Press(key, true);
    Press(key, false);
    for (auto m = std::rbegin(held); m != std::rend(held); ++m) Press(*m, false);
    Settle();
  }
  void Tab() { Key(XK_Tab); }
  void BackTab() { Key(XK_Tab, {XK_Shift_L}); }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    Settle();
  }
  // Clicks the button (1 left, 3 right) at a screen point; with `twice`, a double click.
  void Click(int x, int y, unsigned button = 1, bool twice = false, std::initializer_list<KeySym> held = {}) {
    MoveTo(x, y);
    for (KeySym m : held) Press(m, true);
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
      XFlush(display_);
    }
    for (KeySym m : held) Press(m, false);
    Settle();
    // Clicks after this one are no double click of it.
    if (!twice) std::this_thread::sleep_for(std::chrono::milliseconds(450));
  }

 private:
  void Press(KeySym key, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  }
  void Settle() {
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  Display* display_ = nullptr;
};

// A program started on the display with a pipe of run-script steps (RunScript.h, interactive mode).
class DesktopProgram {
 public:
  ~DesktopProgram() {
    if (pipe_ >= 0) ::close(pipe_);
  }

  // Starts the program; an empty text, else why it failed.
  std::string Start(const std::string& binary, const std::string& dir, const std::string& display,
                    std::map<std::string, std::string> environment) {
    namespace fs = std::filesystem;
    dir_ = dir;
    read_ = 0;
    fs::create_directories(dir_);
    const std::string pipe = dir_ + "/steps";
    answers_ = dir_ + "/answers";
    fs::remove(pipe);
    fs::remove(answers_);
    if (::mkfifo(pipe.c_str(), 0600) != 0) return "cannot make the pipe " + pipe;
    environment["QT_QPA_PLATFORM"] = "xcb";
    environment["DISPLAY"] = display;
    environment["QOR_RUN_SCRIPT"] = pipe;
    environment["QOR_RUN_ANSWERS"] = answers_;
    // The X11 keyboard library hands strndup names that end without a terminator.
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) {
      std::string options = asan;
      if (const auto at = options.find("strict_string_checks=1"); at != std::string::npos)
        options.replace(at, std::strlen("strict_string_checks=1"), "strict_string_checks=0");
      environment["ASAN_OPTIONS"] = options;
    }
    if (!run_.Start({binary}, environment, {}, "/dev/null", dir_ + "/stderr.txt")) return "cannot start " + binary;
    const auto openBy = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while ((pipe_ = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (!run_.Running()) return "the program ended before its main window showed: " + Stderr();
      if (std::chrono::steady_clock::now() > openBy) return "the main window did not show in 90 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) & ~O_NONBLOCK);
    return {};
  }

  // Runs a step; its answer lines before "ok", or nothing when it failed (the reason in `failure`).
  std::optional<std::string> Step(const std::string& step, std::string* failure = nullptr) {
    const std::string line = step + "\n";
    std::string reason;
    std::string got;
    if (::write(pipe_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      reason = "the program no longer reads its steps";
    } else {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (;;) {
        std::ifstream in(answers_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(read_));
        std::ostringstream more;
        if (in) more << in.rdbuf();
        const std::string fresh = more.str();
        const std::size_t end = fresh.rfind('\n');
        if (end != std::string::npos) {
          got += fresh.substr(0, end + 1);
          read_ += end + 1;
        }
        if (!got.empty()) {
          const std::size_t start = got.rfind('\n', got.size() - 2);
          const std::string last = got.substr(start == std::string::npos ? 0 : start + 1);
          if (last == "ok\n") return got.substr(0, got.size() - last.size());
          if (last.rfind("fail\t", 0) == 0) {
            reason = last.substr(5, last.size() - 6);
            break;
          }
        }
        if (!run_.Running()) {
          reason = "the program ended: " + Stderr();
          break;
        }
        if (std::chrono::steady_clock::now() > limit) {
          reason = "no answer in 60 s";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (failure) *failure = step + ": " + reason;
    return std::nullopt;
  }
  // Runs a step that must pass; its answer, or "FAILED: ..." text that a test shows.
  std::string Must(const std::string& step) {
    std::string failure;
    if (auto answer = Step(step, &failure)) return *answer;
    ADD_FAILURE() << failure;
    return "FAILED: " + failure;
  }

  // The control that has the keyboard focus (Form.Name), and the tab stops of its window.
  std::string Focus(std::vector<std::string>* stops = nullptr) {
    std::string focus;
    std::istringstream in(Must("focus"));
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      if (line.compare(0, tab, "focus") == 0) focus = line.substr(tab + 1);
      if (stops && line.compare(0, tab, "tabstop") == 0) stops->push_back(line.substr(tab + 1));
    }
    return focus;
  }

  struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int X(int dx) const { return left + dx; }
    int Y(int dy) const { return top + dy; }
    int CentreX() const { return left + width / 2; }
    int CentreY() const { return top + height / 2; }
  };
  // Where the control lies on the screen.
  Rect Where(const std::string& control, const std::string& row = {}) {
    Rect r;
    const std::string answer = Must("where " + control + (row.empty() ? "" : " " + row));
    const std::size_t tab = answer.rfind('\t');
    if (tab != std::string::npos) std::istringstream(answer.substr(tab + 1)) >> r.left >> r.top >> r.width >> r.height;
    return r;
  }
  // The value a property shows now (see `expect`), read from the step's answer.
  std::string Value(const std::string& property) {
    std::string failure;
    if (Step("expect " + property + " \"\x01\"", &failure)) return {};
    const std::string mark = "shows \"";
    const std::size_t at = failure.find(mark);
    if (at == std::string::npos) {
      ADD_FAILURE() << failure;
      return {};
    }
    const std::size_t end = failure.rfind("\", not \"");
    return failure.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
  }

  bool Running() { return run_.Running(); }
  std::string Stderr() const { return ReadFile(dir_ + "/stderr.txt"); }
  // Ends the program: the pipe closes, SIGTERM; its exit status.
  int End() {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(run_.Pid(), SIGTERM);
    return run_.Wait(std::chrono::seconds(60));
  }

 private:
  ProgramRun run_;
  std::string dir_, answers_;
  int pipe_ = -1;
  std::size_t read_ = 0;
};

}  // namespace qortest
