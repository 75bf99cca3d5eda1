// Screens of a headless run laid out as a test needs them: the value of
// QT_QPA_PLATFORM that gives the offscreen platform those screens.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace qortest {

struct ScreenPlace {
  int left, top, width, height;
};

// Writes the offscreen platform's configuration with `screens` (the first is
// the primary) to `path`; the platform's name with it.
inline std::string OffscreenWithScreens(const std::string& path, const std::vector<ScreenPlace>& screens) {
  std::ofstream out(path);
  out << "{\"screens\": [";
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const ScreenPlace& s = screens[i];
    out << (i ? ", " : "") << "{\"name\": \"screen" << i << "\", \"x\": " << s.left << ", \"y\": " << s.top
        << ", \"width\": " << s.width << ", \"height\": " << s.height
        << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}";
  }
  out << "]}\n";
  return "offscreen:configfile=" + path;
}

}  // namespace qortest
