// An exploratory walk through a real program, as a person trying every corner
// of it would: the program runs headless with its run script read from a pipe
// (RunScript.h, interactive mode); the walker lists the shown windows and
// their reachable controls, chooses its next step by a seed, and after each
// step checks that
//   - the program still answers and no sanitizer spoke;
//   - a step on a control that opens a window ("..." in its caption) shows a
//     platform window or a dialog at the first try;
//   - every window that opened can be closed;
//   - no box appears that the program's list of expected boxes does not name.
// Between steps it unplugs, replugs and fails the simulated board through the
// control file. At the end SIGTERM must close the program with status 0, and
// its configuration file must read back. A failure names the seed and the
// step; the record of the steps is kept (QOR_WALK_RECORDS, else the build's
// Testing/walks folder).
// File dialogs: a step seen to open one is, when taken again, answered as the
// seed says: cancelled, or with one of the program's prepared files (an open
// dialog) or a fresh name in the walk's scratch folder (a save dialog; in some
// seeds a FIFO that nobody reads, where the plan asks for it). The answer
// carries a file, so that only a file dialog takes it (RunScript.h, answer).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace qortest {

// What the walker knows of a program.
struct WalkPlan {
  std::string name;    // names the walk in messages and the record's file
  std::string binary;  // the program
  std::map<std::string, std::string> environment;  // more of it (the language, ...)
  std::string configFile;  // its configuration file (read back at the end)
  std::string configText;  // written to it before the start (may be empty)
  std::string boardKeys;   // the simulated boards' control keys for the whole walk
  // Parts of the caption or text of the boxes the program may show; any other box fails the walk.
  std::vector<std::string> expectedBoxes;
  // Controls the walk leaves alone: "Form.Name", or "Form.*" for a whole window, or a caption
  // ("caption:Выход"). Each entry says why in a comment where the table is written.
  std::vector<std::string> leaveAlone;
  // Faults known and mended elsewhere: the same form of entries, left alone until then.
  std::vector<std::string> knownFaults;
  // Controls that open a window without "..." in their caption ("Form.Name"): like those with
  // it, a step on one of them must show a window when no other window of the program is shown.
  std::vector<std::string> opensWindow;
  // Windows that refuse the title bar's close and close by a button of their own: the form's Name
  // and the button ("Form.Name"), which the walk clicks to close them.
  std::map<std::string, std::string> closeWith;
  // Control-file keys the walk switches to between steps (an unplugged board, a failing call);
  // after each the board is plugged in again.
  std::vector<std::string> boardEvents;
  // Writes the files a person would choose in the program's open dialogs into `folder` and
  // returns their paths; `fifo`: the walk's outputs are FIFOs that nobody reads (fifoOutputs).
  std::function<std::vector<std::string>(const std::string& folder, bool fifo)> prepareFiles;
  // In the walks of even seeds, save dialogs are answered with a FIFO that nobody reads.
  bool fifoOutputs = false;
  int steps = 70;
  std::chrono::seconds timeLimit{150};
};

class ProgramWalk {
 public:
  // `dir`: a folder of the walk's own; `environment`: what the program runs with (the run-script
  // variables are added here).
  ProgramWalk(WalkPlan plan, std::string dir, std::map<std::string, std::string> environment, unsigned seed)
      : plan_(std::move(plan)), dir_(std::move(dir)), environment_(std::move(environment)), seed_(seed),
        random_(seed) {}

  ~ProgramWalk() {
    if (pipe_ >= 0) ::close(pipe_);
  }

  // Runs the walk; an empty text when every check passed, else the failure (with the seed).
  std::string Run() {
    const std::string failure = Walk();
    record_ << (failure.empty() ? "passed\n" : "FAILED: " + failure + "\n");
    if (failure.empty()) {
      // QOR_WALK_RECORDS keeps the record of a passing walk too.
      if (const char* r = std::getenv("QOR_WALK_RECORDS"); r && *r) KeepRecord();
      return {};
    }
    const std::string kept = KeepRecord();
    return plan_.name + " (seed " + std::to_string(seed_) + "): " + failure + "\nrecord of the steps: " + kept +
           "\nstderr:\n" + Tail(ReadFile(dir_ + "/stderr.txt"));
  }

  struct Control {
    std::string name;     // Form.Name
    std::string kind;     // button, check, ... (RunScript.h)
    std::string caption;
    std::string menu;     // its pop-up menu, or the pop-up menu of a popupitem
    std::string Form() const { return name.substr(0, name.find('.')); }
  };
  struct Screen {
    std::vector<std::string> forms;
    std::set<std::string> modal;
    std::vector<Control> controls;
  };

 private:
  std::string Walk() {
    namespace fs = std::filesystem;
    fs::create_directories(dir_);
    const std::string pipe = dir_ + "/steps";
    answers_ = dir_ + "/answers";
    fs::remove(pipe);
    fs::remove(answers_);
    if (::mkfifo(pipe.c_str(), 0600) != 0) return "cannot make the pipe " + pipe;
    if (!plan_.configFile.empty() && !plan_.configText.empty()) {
      fs::create_directories(fs::path(plan_.configFile).parent_path());
      std::ofstream(plan_.configFile, std::ios::binary) << plan_.configText;
    }
    fifo_ = plan_.fifoOutputs && seed_ % 2 == 0;
    scratch_ = dir_ + "/scratch";
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    if (plan_.prepareFiles) files_ = plan_.prepareFiles(dir_ + "/files", fifo_);
    record_ << "prepared files:";
    for (const std::string& f : files_) record_ << " " << f;
    record_ << (fifo_ ? "; outputs: FIFOs nobody reads\n" : "\n");
    WriteControl({});
    std::map<std::string, std::string> env = environment_;
    for (const auto& [k, v] : plan_.environment) env[k] = v;
    env["QOR_RUN_SCRIPT"] = pipe;
    env["QOR_RUN_ANSWERS"] = answers_;
    env["QOR_SIMBOARD_CONTROL"] = dir_ + "/control.txt";
    env["QOR_DIALOG_LOG"] = dir_ + "/dialogs.log";
    if (!run_.Start({plan_.binary}, env, {}, "/dev/null", dir_ + "/stderr.txt")) return "cannot start " + plan_.binary;
    // The program opens the pipe once its main window shows.
    const auto openBy = Clock::now() + std::chrono::seconds(90);
    while ((pipe_ = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (!run_.Running()) return "the program ended before its main window showed";
      if (Clock::now() > openBy) return "the main window did not show in 90 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) & ~O_NONBLOCK);

    const auto end = Clock::now() + plan_.timeLimit;
    std::string failure;
    Screen screen;
    if (!(failure = List(screen)).empty()) return failure;
    const std::string mainForm = screen.forms.empty() ? std::string() : screen.forms.front();
    for (int n = 0; n < plan_.steps && Clock::now() < end; ++n) {
      if (!plan_.boardEvents.empty() && Pick(6) == 0) {
        const std::string& event = plan_.boardEvents[Pick(plan_.boardEvents.size())];
        WriteControl(event);
        if (!(failure = Step("wait 300")).empty()) return failure;
        WriteControl({});
        if (!(failure = Step("wait 300")).empty()) return failure;
      }
      if (!(failure = List(screen)).empty()) return failure;
      if (!(failure = OneStep(screen, mainForm)).empty()) return failure;
    }
    // Every window opened on the way closes again.
    for (int round = 0; round < 8; ++round) {
      if (!(failure = List(screen)).empty()) return failure;
      std::vector<std::string> others;
      for (const std::string& f : screen.forms)
        if (f != mainForm && !LeftForm(f)) others.push_back(f);
      if (others.empty()) break;
      // The innermost (modal) window first.
      std::string form = others.back();
      for (const std::string& f : others)
        if (screen.modal.count(f)) form = f;
      if (!(failure = CloseForm(form)).empty()) return failure;
    }
    ::close(pipe_);
    pipe_ = -1;
    // The end of the steps leaves the program running; SIGTERM closes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!run_.Running()) return "the program ended when its steps ended" + Sanitizer();
    record_ << "SIGTERM\n";
    ::kill(run_.Pid(), SIGTERM);
    const int status = run_.Wait(std::chrono::seconds(90));
    if (status != 0) return "SIGTERM ended the program with status " + std::to_string(status) + Sanitizer();
    if (!(failure = Sanitizer()).empty()) return failure.substr(1);
    if (!plan_.configFile.empty()) {
      if (!fs::exists(plan_.configFile)) return "no configuration file " + plan_.configFile + " after the end";
      if (!(failure = ReadsBack(ReadFile(plan_.configFile))).empty()) return plan_.configFile + ": " + failure;
    }
    return {};
  }

  // One step of the walk, chosen by the seed among what the screen offers.
  std::string OneStep(Screen& screen, const std::string& mainForm) {
    // Under a modal window a person reaches that window alone.
    std::set<std::string> reachable(screen.forms.begin(), screen.forms.end());
    if (!screen.modal.empty()) reachable = screen.modal;
    std::vector<const Control*> choices;
    for (const Control& c : screen.controls) {
      if (!reachable.count(c.Form()) || Left(c)) continue;
      if (c.kind == "menu" || c.kind == "memo" || c.kind == "readonly") continue;
      if (c.kind == "popupitem" && !Holder(screen, c)) continue;
      choices.push_back(&c);
    }
    std::vector<std::string> closable;
    for (const std::string& f : screen.forms)
      if (f != mainForm && reachable.count(f) && !LeftForm(f)) closable.push_back(f);
    if (!closable.empty() && (choices.empty() || Pick(5) == 0)) return CloseForm(closable[Pick(closable.size())]);
    if (choices.empty()) return {};
    const Control c = *choices[Pick(choices.size())];  // the screen is listed again below
    std::string step;
    if (c.kind == "combo" || c.kind == "list" || c.kind == "radiogroup" || c.kind == "tabs") {
      step = "select " + c.name + " #" + std::to_string(Pick(3));
    } else if (c.kind == "popupitem") {
      // The right button opens the menu (its items may be made as it opens); one of the items
      // then shown is chosen.
      const std::string holder = Holder(screen, c)->name;
      std::string answer;
      std::string failure = Step("rclick " + holder, &answer);
      if (!failure.empty()) return failure;
      if (answer.rfind("fail\t", 0) == 0) return "rclick " + holder + ": " + answer.substr(5);
      if (!(failure = List(screen)).empty()) return failure;
      std::vector<std::string> items;
      for (const Control& i : screen.controls)
        if (i.kind == "popupitem" && i.menu == c.menu && i.Form() == c.Form() && !Left(i)) items.push_back(i.caption);
      if (items.empty()) return {};
      step = "choose " + holder + " " + Quoted(items[Pick(items.size())]);
    } else if (c.kind == "edit") {
      // What a person types: a number, a negative one, a large one, a word, nothing.
      static const char* const typed[] = {"0", "1", "-5", "2147483648", "abc", ""};
      step = "text " + c.name + " " + Quoted(typed[Pick(std::size(typed))]);
    } else if (c.kind == "track") {
      static const char* const keys[] = {"Up", "Down", "PageUp", "PageDown", "Home", "End"};
      step = "key " + c.name + " " + keys[Pick(std::size(keys))];
    } else if (c.kind == "other") {
      step = "rclick " + c.name;
    } else {
      step = "click " + c.name;
    }
    const std::vector<std::string> before = screen.forms;
    const std::size_t boxesBefore = boxes_;
    std::string failure;
    // A step seen to open a file dialog: the dialog is cancelled, or answered with a file.
    if (const auto opener = fileDialogs_.find(step); opener != fileDialogs_.end() && Pick(3) != 0) {
      const std::string file = FileFor(opener->second);
      if (!file.empty() && !(failure = Step("answer OK " + Quoted(file))).empty()) return failure;
    }
    dialogSeen_.clear();
    std::string answer;
    if (!(failure = Step(step, &answer)).empty()) return failure;
    const bool learned = !dialogSeen_.empty() && !fileDialogs_.count(step);
    if (!dialogSeen_.empty()) fileDialogs_[step] = dialogSeen_;
    if (learned && answer.rfind("fail\t", 0) != 0 && Pick(2) == 0) {
      // A person who cancelled the dialog tries again and chooses a file.
      const std::string file = FileFor(dialogSeen_);
      if (!file.empty()) {
        if (!(failure = Step("answer OK " + Quoted(file))).empty()) return failure;
        if (!(failure = Step(step, &answer)).empty()) return failure;
      }
    }
    if (answer.rfind("fail\t", 0) == 0) {
      // A list without an item #n is no fault; anything else a person could do must work.
      if (answer.find("has no item") == std::string::npos) return step + ": " + answer.substr(5);
    }
    if (!(failure = List(screen)).empty()) return failure;
    std::vector<std::string> opened;
    for (const std::string& f : screen.forms)
      if (std::find(before.begin(), before.end(), f) == before.end()) opened.push_back(f);
    // (Checked when the control's own window was the only one shown: a window already open may
    // be the one it opens.)
    const bool opener = OpensWindow(c.caption) || std::find(plan_.opensWindow.begin(), plan_.opensWindow.end(),
                                                            c.name) != plan_.opensWindow.end();
    if (opener && before.size() == 1 && opened.empty() && boxes_ == boxesBefore)
      return step + ": \"" + c.caption + "\" showed no window";
    // A window that opened is closed now or later (the end closes what is left).
    for (const std::string& f : opened)
      if (Pick(2) == 0 && !LeftForm(f))
        if (!(failure = CloseForm(f)).empty()) return failure;
    return {};
  }

  // The answer to a file dialog of the kind: a prepared file to open, a fresh name (or FIFO) to
  // save to; empty when there is none.
  std::string FileFor(const std::string& kind) {
    if (kind == "OpenDialog") return files_.empty() ? std::string() : files_[Pick(files_.size())];
    const std::string name = scratch_ + "/saved-" + std::to_string(++saved_) + (fifo_ ? ".fifo" : "");
    if (fifo_ && ::mkfifo(name.c_str(), 0600) != 0) return {};
    return name;
  }

  std::string CloseForm(const std::string& form) {
    const auto button = plan_.closeWith.find(form);
    const std::string step = button == plan_.closeWith.end() ? "close " + form : "click " + button->second;
    std::string answer;
    std::string failure = Step(step, &answer);
    if (!failure.empty()) return failure;
    if (answer.rfind("fail\t", 0) == 0) return step + ": " + answer.substr(5);
    // A window may take a moment to go (a thread to stop); a bound that holds under sanitizers.
    Screen screen;
    for (int i = 0; i < 50; ++i) {
      if (!(failure = List(screen)).empty()) return failure;
      if (std::find(screen.forms.begin(), screen.forms.end(), form) == screen.forms.end()) return {};
      if (!(failure = Step("wait 100")).empty()) return failure;
    }
    return "the window " + form + " cannot be closed";
  }

  // The control shown on the same window whose pop-up menu holds the item.
  const Control* Holder(const Screen& screen, const Control& item) const {
    for (const Control& c : screen.controls)
      if (c.kind != "popupitem" && c.kind != "item" && c.kind != "menu" && c.menu == item.menu &&
          c.Form() == item.Form() && !Left(c))
        return &c;
    return nullptr;
  }

  static bool OpensWindow(const std::string& caption) {
    return caption.size() >= 3 && (caption.compare(caption.size() - 3, 3, "...") == 0 ||
                                   caption.compare(caption.size() - 3, 3, "\xE2\x80\xA6") == 0);
  }

  bool Matches(const std::vector<std::string>& entries, const Control& c) const {
    for (const std::string& e : entries) {
      if (e == c.name || e == c.Form() + ".*" || e == "caption:" + c.caption) return true;
      if (c.kind == "popupitem" && e == c.menu + ":" + c.caption) return true;
    }
    return false;
  }
  bool Left(const Control& c) const { return Matches(plan_.leaveAlone, c) || Matches(plan_.knownFaults, c); }
  bool LeftForm(const std::string& form) const {
    for (const auto* list : {&plan_.leaveAlone, &plan_.knownFaults})
      for (const std::string& e : *list)
        if (e == form + ".*" || e == "close:" + form) return true;
    return false;
  }

  std::string List(Screen& screen) {
    std::string answer;
    std::string failure = Step("list", &answer);
    if (!failure.empty()) return failure;
    screen = Screen{};
    std::istringstream in(answer);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f = Fields(line);
      if (f.size() >= 4 && f[0] == "form") {
        screen.forms.push_back(f[1]);
        if (f[3] == "modal") screen.modal.insert(f[1]);
      } else if (f.size() >= 5 && f[0] == "control") {
        screen.controls.push_back({f[1], f[2], f[3], f[4]});
      }
    }
    return {};
  }

  // Sends a step and waits for its answer (the lines up to "ok" or "fail"); checks the boxes.
  std::string Step(const std::string& step, std::string* answer = nullptr) {
    record_ << "> " << step << "\n";
    const std::string line = step + "\n";
    if (::write(pipe_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return step + ": the program no longer reads its steps" + Sanitizer();
    const auto limit = Clock::now() + std::chrono::seconds(60);
    std::string got;
    for (;;) {
      std::ifstream in(answers_, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(read_));
      std::ostringstream more;
      if (in) more << in.rdbuf();
      const std::string fresh = more.str();
      const std::size_t endOfLines = fresh.rfind('\n');
      if (endOfLines != std::string::npos) {
        got += fresh.substr(0, endOfLines + 1);
        read_ += endOfLines + 1;
      }
      if (Finished(got)) break;
      if (!run_.Running()) return step + ": the program ended" + Sanitizer();
      if (Clock::now() > limit) return step + ": the program did not answer in 60 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (step != "list") record_ << got;
    if (step != "list" && step.rfind("wait", 0) != 0) lastAction_ = step;
    std::istringstream in(got);
    for (std::string l; std::getline(in, l);) {
      std::vector<std::string> f = Fields(l);
      if (f.size() < 5 || f[0] != "box") continue;
      ++boxes_;
      if (f[1] == "OpenDialog" || f[1] == "SaveDialog") dialogSeen_ = f[1];
      if (step == "list") record_ << l << "\n";
      // A file, colour or font dialog is a window the user asked for; message boxes are held
      // against the program's list.
      if (f[1] != "MessageBox") continue;
      bool expected = false;
      for (const std::string& e : plan_.expectedBoxes)
        if (f[2].find(e) != std::string::npos || f[3].find(e) != std::string::npos) expected = true;
      if (!expected) return "after \"" + lastAction_ + "\" an unexpected box: " + f[1] + " \"" + f[2] + "\": " + f[3];
    }
    if (answer) *answer = got;
    return {};
  }

  // Whether the answer's last line ends the step.
  static bool Finished(const std::string& got) {
    if (got.empty()) return false;
    const std::size_t start = got.rfind('\n', got.size() - 2);
    const std::string last = got.substr(start == std::string::npos ? 0 : start + 1);
    return last == "ok\n" || last.rfind("fail\t", 0) == 0;
  }

  void WriteControl(const std::string& event) {
    record_ << "board: " << (event.empty() ? "normal" : event) << "\n";
    std::ofstream(dir_ + "/control.txt") << "calllog = " << dir_ << "/calls.log\n" << plan_.boardKeys << "\n" << event << "\n";
  }

  std::string Sanitizer() const {
    const std::string err = ReadFile(dir_ + "/stderr.txt");
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ThreadSanitizer"})
      if (err.find(mark) != std::string::npos) return std::string("\na sanitizer reported: ") + mark;
    return {};
  }

  // A configuration file reads back: sections and key=value lines.
  static std::string ReadsBack(const std::string& text) {
    if (text.empty()) return "empty";
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[' && line.back() == ']') continue;
      const auto eq = line.find('=');
      if (eq == std::string::npos || eq == 0) return "line " + std::to_string(number) + " is no key: " + line;
    }
    return {};
  }

  std::string KeepRecord() {
    namespace fs = std::filesystem;
    std::string folder;
    if (const char* r = std::getenv("QOR_WALK_RECORDS"); r && *r)
      folder = r;
    else if (const char* b = std::getenv("QOR_BUILD_DIR"); b && *b)
      folder = std::string(b) + "/Testing/walks";
    else
      folder = dir_ + "/..";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string file = folder + "/" + plan_.name + "-seed" + std::to_string(seed_) + ".log";
    std::ofstream(file, std::ios::binary) << record_.str() << "--- stderr\n" << ReadFile(dir_ + "/stderr.txt");
    return file;
  }

  static std::string Tail(const std::string& text) {
    return text.size() > 3000 ? "..." + text.substr(text.size() - 3000) : text;
  }
  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
  }
  static std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    return out + "\"";
  }
  std::size_t Pick(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(random_) : 0; }

  using Clock = std::chrono::steady_clock;
  WalkPlan plan_;
  std::string dir_;
  std::map<std::string, std::string> environment_;
  unsigned seed_;
  std::mt19937 random_;
  ProgramRun run_;
  int pipe_ = -1;
  std::string answers_;
  std::size_t read_ = 0;
  std::size_t boxes_ = 0;
  std::string lastAction_ = "the start";
  bool fifo_ = false;
  std::string scratch_;
  std::vector<std::string> files_;               // prepared for the open dialogs
  std::map<std::string, std::string> fileDialogs_;  // a step seen to open a file dialog: its kind
  std::string dialogSeen_;                        // the kind of file dialog the last step showed
  int saved_ = 0;
  std::ostringstream record_;
};

}  // namespace qortest
