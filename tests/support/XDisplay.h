// A display server of a test's own (Xvfb, no window manager) of a given screen size, the
// environment that runs a program on it under the X11 platform, what a program run with a
// run script said with `state` about its windows, and the pointer and keys of a person
// (xdotool: events that come from the server, as a real mouse's and keyboard's do).
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace qortest {

class XDisplay {
 public:
  // Starts the server with one screen of width x height; `dir` keeps its files. Display() is
  // empty when it did not start (Log() says why).
  XDisplay(const std::string& dir, int width, int height) : dir_(dir) {
    const std::string number = dir_ + "/display-" + std::to_string(width) + "x" + std::to_string(height) + ".txt";
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!server_.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, {}, {}, number,
                       dir_ + "/xvfb.txt"))
      return;
    for (int i = 0; i < 500 && server_.Running(); ++i) {
      const std::string text = ReadFile(number);
      if (!text.empty() && text.back() == '\n') {
        display_ = ":" + text.substr(0, text.size() - 1);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~XDisplay() {
    if (server_.Running()) ::kill(server_.Pid(), SIGTERM);
    server_.Wait(std::chrono::seconds(10));
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  const std::string& Display() const { return display_; }
  std::string Log() const { return ReadFile(dir_ + "/xvfb.txt"); }

  // What a program needs to run on this display under the X11 platform.
  std::map<std::string, std::string> Environment() const {
    std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display_}};
    // The X11 keyboard library hands strndup names that end without a terminator: strict string
    // checks would stop every program as it connects to the display.
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) {
      std::string options = asan;
      if (const auto at = options.find("strict_string_checks=1"); at != std::string::npos)
        options.replace(at, std::strlen("strict_string_checks=1"), "strict_string_checks=0");
      env["ASAN_OPTIONS"] = options;
    }
    return env;
  }

  // Runs xdotool with `arguments` on this display (the pointer moved and clicked, keys pressed,
  // as a person's hand does); true when it did what it was asked.
  bool Hand(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramRun tool;
    if (!tool.Start(argv, {{"DISPLAY", display_}}, {}, "/dev/null", dir_ + "/xdotool.txt")) return false;
    return tool.Wait(std::chrono::seconds(20)) == 0;
  }

 private:
  std::string dir_;
  ProgramRun server_;
  std::string display_;
};

// A window's place as the forms layer answers it.
struct WindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
};

// The places of the shown forms in what a run script's `state` step wrote (to stderr, when the
// script is a file): "state<TAB>Form<TAB>left top width height picture ...".
// Each `state` step's places, in order (a step's forms are written together, each once).
inline std::vector<std::map<std::string, WindowPlace>> StatedPlacesEach(const std::string& text) {
  std::vector<std::map<std::string, WindowPlace>> states;
  bool inState = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("state\t", 0) != 0) {
      inState = false;
      continue;
    }
    const std::size_t tab = line.find('\t', 6);
    if (tab == std::string::npos) continue;
    const std::string form = line.substr(6, tab - 6);
    if (form.find('.') != std::string::npos) continue;  // a control
    WindowPlace p;
    char word[16] = {};
    if (std::sscanf(line.c_str() + tab + 1, "%d %d %d %d %15s", &p.left, &p.top, &p.width, &p.height, word) == 5 &&
        std::string(word) == "picture") {
      if (!inState || states.back().count(form)) states.emplace_back();
      inState = true;
      states.back()[form] = p;
    }
  }
  return states;
}

// The places of the last `state` step.
inline std::map<std::string, WindowPlace> StatedPlaces(const std::string& text) {
  const std::vector<std::map<std::string, WindowPlace>> states = StatedPlacesEach(text);
  return states.empty() ? std::map<std::string, WindowPlace>() : states.back();
}

// Copies a picture a test saved into the folder QOR_KEEP_PICTURES names, when it names one, to be
// looked at.
inline void KeepPicture(const std::string& picture, const std::string& name) {
  if (const char* keep = std::getenv("QOR_KEEP_PICTURES"); keep && *keep) {
    std::ifstream in(picture, std::ios::binary);
    std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << in.rdbuf();
  }
}

}  // namespace qortest
