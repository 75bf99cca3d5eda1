// An exploratory walk through a real program, as a person trying every corner
// of it would: the program runs headless with its run script read from a pipe
// (RunScript.h, interactive mode); the walker lists the shown windows and
// their reachable controls, chooses its next step by a seed, and after each
// step checks that
//   - the program still answers and no sanitizer spoke;
//   - a step on a control that opens a window ("..." in its caption) shows a
//     platform window or a dialog at the first try;
//   - every window that opened can be closed;
//   - no box appears that the program's list of expected boxes does not name;
//   - on a screen of a known size, a window the step placed lies on the screen;
//   - the step changed something a person sees or the board hears, and the
//     change is the step's own (a quiet time with no step does not bring it);
//   - the first time a window or control the plan names as a menu's holder is
//     shown, a right click on it shows that menu.
// It draws a shown window first, then one of its controls (a control that
// opens a window not yet shown in the walk more often than another), and lets
// a window a step opened stay for a few steps before it may close it.
// Between steps it unplugs, replugs and fails the simulated board through the
// control file. At the end SIGTERM must close the program with status 0, and
// its configuration file must read back; started again, the program must show
// in every window it keeps what it showed before the end, and send the board
// the same settings when its work starts. A failure names the seed and the
// step; the record of the steps is kept (QOR_WALK_RECORDS, else the build's
// Testing/walks folder).
// File dialogs: a step seen to open one is, when taken again, answered as the
// seed says: cancelled, or with one of the program's prepared files or of the
// files it saved on the way (an open dialog) or a fresh name in the walk's
// scratch folder (a save dialog; in some seeds a FIFO that nobody reads, where
// the plan asks for it). The answer
// carries a file, so that only a file dialog takes it (RunScript.h, answer).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  // The controls that open a window, a pop-up window or a menu ("Form.Name") and what they open:
  // a form's Name, or a pop-up menu as "Form.Menu". After a step on one, when what it opens was
  // not shown before, it is shown (whatever else is) or a box answered the step. A control with
  // "..." in its caption and no entry here must show some window when no other is shown.
  std::map<std::string, std::string> opensWindow;
  // Controls whose step changes nothing a person sees or the board hears (the same form of
  // entries as leaveAlone), each with the reason in a comment where the table is written.
  std::vector<std::string> noEffect;
  // Check boxes that act as radio buttons (a click on the one chosen keeps it): a click on a
  // checked one asks for what is shown.
  std::vector<std::string> radios;
  // Controls whose step may be refused with the text a line of the program shows ("Form.Name" ->
  // "Form.Line"): while that line says something, the step may only say it again.
  std::map<std::string, std::string> refusalShownIn;
  // Controls whose step works through another control ("Form.Name" -> "Form.Other"): while that
  // one is disabled, the step does nothing.
  std::map<std::string, std::string> actsThrough;
  // Keyboard shortcuts a person presses: "Form KEYS" (as the chord step takes them).
  std::vector<std::string> shortcuts;
  // Windows that refuse the title bar's close and close by a button of their own: the form's Name
  // and the button ("Form.Name"), which the walk clicks to close them.
  std::map<std::string, std::string> closeWith;
  // Control-file keys the walk switches to between steps (an unplugged board, a failing call);
  // after each the board is plugged in again.
  std::vector<std::string> boardEvents;
  // Windows that the board's events bring up on their own (a notice of a board unplugged): one
  // that comes up during a step takes the step's place, which is then not checked.
  std::vector<std::string> boardNotices;
  // Writes the files a person would choose in the program's open dialogs into `folder` and
  // returns their paths; `fifo`: the walk's outputs are FIFOs that nobody reads (fifoOutputs).
  std::function<std::vector<std::string>(const std::string& folder, bool fifo)> prepareFiles;
  // In the walks of even seeds, save dialogs are answered with a FIFO that nobody reads.
  bool fifoOutputs = false;
  // The windows and controls that hold a pop-up menu ("Form" for a window, or "Form.Name") and
  // the menu ("Form.Menu", as the listing names a menu shown): the first time each is shown in a
  // walk, a right click on it must show that menu.
  std::vector<std::pair<std::string, std::string>> menuHolders;
  // A quiet time with no step, at least two periods of the program's slowest timer: taken at the
  // start, and after a step whose effect showed only on a second look, for as long as the step
  // was looked at; a change that the quiet time brings too is not the step's effect.
  std::chrono::milliseconds quietTime{2000};
  // The walk ends by closing the program and starting it again on the configuration it left: the
  // second start shows its main window with no box the plan does not expect, and every named
  // control of every window the program keeps, shown or not, shows the same text and state as
  // before the end (places, sizes and pictures aside; what changes with no step aside), except
  // `restartDiffers` ("Form.Name"; a * stands for any part of a name), each with its reason in a comment where the
  // table is written.
  bool restart = true;
  std::vector<std::string> restartDiffers;
  // The step that starts the board's work ("click Form.Name", "chord Form KEYS"), taken before the
  // end and after the restart, and the call that carries the settings (as the board's call log
  // names it: "Init"): the first such call after each start carries the same fields, except
  // `callDiffers` (field names; "name.*" for a family), each with its reason where the table is
  // written. `stopStep` ends the work before the end.
  std::string startStep, settingsCall, stopStep;
  std::vector<std::string> callDiffers;
  // The screen's size (0: not checked): a window a step placed or showed lies on the screen, by
  // its bounds as the forms layer answers them, but where `overhangs` allows it.
  int screenWidth = 0, screenHeight = 0;
  // Windows a step may place partly off the screen: the form's Name, the edge ("left", "top",
  // "right", "bottom") and by how many pixels at most (-1: any), each with the reason in a
  // comment where the table is written.
  struct Overhang {
    std::string form, edge;
    int most;
  };
  std::vector<Overhang> overhangs;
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
    std::string state;    // checked, "item I of N", ... (RunScript.h)
    std::string dropDown; // the drop-down menu of a button that has a pop-up menu too
    std::string Form() const { return name.substr(0, name.find('.')); }
  };
  struct Screen {
    std::vector<std::string> forms;
    std::set<std::string> modal;
    std::vector<Control> controls;
    std::vector<std::string> unheld;  // pop-up menus ("Form.Menu") that no control holds
    std::set<std::string> popped;     // pop-up menus shown since the last listing
  };
  using State = std::map<std::string, std::string>;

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
    std::string failure;
    // The program opens the pipe once its main window shows.
    if (!(failure = OpenPipe(pipe)).empty()) return failure;

    const auto end = Clock::now() + plan_.timeLimit;
    Screen screen;
    if (!(failure = List(screen)).empty()) return failure;
    const std::string mainForm = screen.forms.empty() ? std::string() : screen.forms.front();
    // What changes with no step at all (clocks, live data).
    if (!(failure = TakeState(lastState_)).empty()) return failure;
    if (!(failure = Step("wait " + std::to_string(plan_.quietTime.count()))).empty()) return failure;
    quiet_ = true;
    if (!(failure = TakeState(lastState_)).empty()) return failure;
    for (int n = 0; n < plan_.steps && Clock::now() < end; ++n) {
      if (!plan_.boardEvents.empty() && Pick(6) == 0) {
        const std::string& event = plan_.boardEvents[Pick(plan_.boardEvents.size())];
        WriteControl(event);
        quiet_ = false;
        if (!(failure = Step("wait 300")).empty()) return failure;
        WriteControl({});
        if (!(failure = Step("wait 300")).empty()) return failure;
      }
      if (!(failure = List(screen)).empty()) return failure;
      if (!(failure = Unreachable(screen)).empty()) return failure;
      if (!(failure = HoldersHoldTheirMenus(screen)).empty()) return failure;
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
    record_ << "windows shown in the walk:";
    for (const std::string& f : shownEver_) record_ << " " << f;
    record_ << "\n";
    // What the program keeps, and the settings it sends when its work starts.
    Kept keptBefore;
    std::string callBefore;
    if (plan_.restart) {
      if (!(failure = TakeKept(keptBefore)).empty()) return failure;
      if (!(failure = TakeStart(callBefore, true)).empty()) return failure;
    }
    ::close(pipe_);
    pipe_ = -1;
    // The end of the steps leaves the program running; SIGTERM closes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!run_.Running())
      return "the program ended with status " + std::to_string(run_.Wait(std::chrono::seconds(0))) +
             " when its steps ended" + Sanitizer();
    if (!(failure = Terminate(run_, "after \"" + lastAction_ + "\"")).empty()) return failure;
    if (!plan_.configFile.empty()) {
      if (!fs::exists(plan_.configFile)) return "no configuration file " + plan_.configFile + " after the end";
      if (!(failure = ReadsBack(ReadFile(plan_.configFile))).empty()) return plan_.configFile + ": " + failure;
    }
    if (!plan_.restart) return {};
    // The program starts again on what it left: its main window shows with no box the plan does
    // not expect, and it ends as before.
    record_ << "restart\n";
    read_ = 0;
    fs::remove(answers_);
    fs::remove(dir_ + "/stderr.txt");
    if (!run_.Start({plan_.binary}, env, {}, "/dev/null", dir_ + "/stderr.txt")) return "cannot start " + plan_.binary;
    if (!(failure = OpenPipe(pipe)).empty()) return "after the restart, " + failure;
    lastAction_ = "the restart";
    if (!(failure = List(screen)).empty()) return failure;
    if (screen.forms.empty() || screen.forms.front() != mainForm)
      return "after the restart, the main window " + mainForm + " is not shown";
    if (!(failure = Step("wait 300")).empty()) return failure;
    if (!(failure = List(screen)).empty()) return failure;
    Kept keptAfter;
    if (!(failure = TakeKept(keptAfter)).empty()) return failure;
    std::string differences = CompareKept(keptBefore, keptAfter);
    std::string callAfter;
    if (!(failure = TakeStart(callAfter, false)).empty()) return failure;
    differences += CompareCalls(callBefore, callAfter);
    if (!differences.empty()) return "the restart did not bring back what the program kept:" + differences;
    ::close(pipe_);
    pipe_ = -1;
    return Terminate(run_, "after the restart");
  }

  // Opens the program's step pipe (it does so once its main window shows).
  std::string OpenPipe(const std::string& pipe) {
    const auto openBy = Clock::now() + std::chrono::seconds(90);
    while ((pipe_ = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (!run_.Running())
        return "the program ended with status " + std::to_string(run_.Wait(std::chrono::seconds(0))) +
               " before its main window showed" + Sanitizer();
      if (Clock::now() > openBy) return "the main window did not show in 90 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) & ~O_NONBLOCK);
    return {};
  }

  // SIGTERM closes the program with status 0 within the bound; one that stays is a hang.
  std::string Terminate(ProgramRun& run, const std::string& when) {
    record_ << "SIGTERM\n";
    ::kill(run.Pid(), SIGTERM);
    const int status = run.Wait(std::chrono::seconds(90));
    if (status == -1) return "the program hangs: SIGTERM " + when + " did not close it in 90 s";
    if (status != 0) return "SIGTERM " + when + " ended the program with status " + std::to_string(status) + Sanitizer();
    if (const std::string s = Sanitizer(); !s.empty()) return s.substr(1);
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
      if (c.kind == "popupitem" && !Holder(screen, c) && !ShownBy(screen, c)) continue;
      choices.push_back(&c);
    }
    std::vector<std::string> shortcuts;
    for (const std::string& s : plan_.shortcuts)
      if (reachable.count(s.substr(0, s.find(' ')))) shortcuts.push_back(s);
    // A window a step opened stays for a few steps before it may be closed.
    for (auto i = young_.begin(); i != young_.end();)
      i = --i->second <= 0 || std::find(screen.forms.begin(), screen.forms.end(), i->first) == screen.forms.end()
              ? young_.erase(i)
              : std::next(i);
    std::vector<std::string> closable;
    for (const std::string& f : screen.forms)
      if (f != mainForm && reachable.count(f) && !LeftForm(f) && (!young_.count(f) || choices.empty()))
        closable.push_back(f);
    if (!closable.empty() && (choices.empty() || Pick(4) == 0)) return CloseForm(closable[Pick(closable.size())]);
    if (!shortcuts.empty() && Pick(12) == 0) {
      quiet_ = false;
      const std::string chord = "chord " + shortcuts[Pick(shortcuts.size())];
      State before, after;
      std::string failure = TakeState(before);
      if (failure.empty()) failure = Act(chord);
      if (failure.empty()) failure = TakeState(after);
      if (failure.empty()) failure = OffScreen(chord, before, after);
      return failure;
    }
    if (choices.empty()) return {};
    // The window first, then the control: a small window gets its share beside a big one.
    std::map<std::string, std::vector<const Control*>> byForm;
    for (const Control* c : choices) byForm[c->Form()].push_back(c);
    auto window = byForm.begin();
    std::advance(window, static_cast<std::ptrdiff_t>(Pick(byForm.size())));
    const Control c = *PickWeighted(window->second);  // the screen is listed again below
    std::string failure;
    // What the step asks for may be what is shown already: it need not change anything.
    bool asksForShown = false;
    bool checkEffect = !Matches(plan_.noEffect, c);
    Control acted = c;  // the control the step is on (the item chosen, for a pop-up menu)
    std::string dropDownOf;  // the button whose drop-down arrow the step presses
    std::string step;
    if (c.kind == "combo" || c.kind == "list" || c.kind == "radiogroup" || c.kind == "tabs") {
      // Any of its items, the last as well as the first.
      const auto [index, count] = ItemOf(c.state);
      const int item = count > 0 ? static_cast<int>(Pick(static_cast<std::size_t>(count))) : static_cast<int>(Pick(3));
      asksForShown = item == index;
      step = "select " + c.name + " #" + std::to_string(item);
    } else if (c.kind == "popupitem") {
      // The right button opens the menu (its items may be made as it opens), or the control that
      // shows the menu from code; one of the items then shown is chosen.
      quiet_ = false;
      const Control* holderControl = Holder(screen, c);
      const std::string holder = holderControl ? holderControl->name : std::string();  // (the screen changes)
      const std::string opener = !holder.empty() ? "rclick " + holder : "click " + ShownBy(screen, c)->name;
      // A button's menu is its drop-down (`choose` opens it below by the arrow), unless the button
      // has a pop-up menu too: that one the right button opens, and the item is clicked in it.
      const bool popupBeside = holderControl && !holderControl->dropDown.empty();
      const bool dropDown = holderControl && holderControl->kind == "button" &&
                            (!popupBeside || holderControl->dropDown == c.menu);
      if (!dropDown) {
        std::string answer;
        if (!(failure = Step(opener, &answer)).empty()) return failure;
        if (answer.rfind("fail\t", 0) == 0) return CameUpSince(answer) ? std::string() : opener + ": " + answer.substr(5);
        if (!(failure = List(screen)).empty()) return failure;
        // A menu shown from code must show; the right button's menu is the forms layer's.
        if (holder.empty() && !screen.popped.count(c.Form() + "." + c.menu) && !Popped(screen, c))
          return opener + ": the pop-up menu " + c.menu + " was not shown";
      } else {
        // A button's menu marks its items as it opens: where the right button opens it too, it is
        // opened once to read them (a drop-down menu alone the `choose` below opens).
        if (!(failure = Step(opener)).empty()) return failure;
        if (!(failure = List(screen)).empty()) return failure;
      }
      std::vector<const Control*> items;
      for (const Control& i : screen.controls)
        if (i.kind == "popupitem" && i.menu == c.menu && i.Form() == c.Form() && !Left(i)) items.push_back(&i);
      if (items.empty()) return {};
      const Control& item = *PickWeighted(items);
      acted = item;
      checkEffect = !Matches(plan_.noEffect, item);
      asksForShown = item.state == "checked";  // a choice among items, the one already chosen
      step = !holder.empty() && (dropDown || !popupBeside) ? "choose " + holder + " " + Quoted(item.caption)
                                                           : "click " + item.name;
      if (dropDown) dropDownOf = holder;
    } else if (c.kind == "edit") {
      // What a person types: a number, a negative one, a large one, a word, nothing. (A text
      // typed shows in its field, or the program refuses it and shows what it had: either is
      // sound, no change is asked for.)
      static const char* const typed[] = {"0", "1", "-5", "2147483648", "abc", ""};
      const std::string text = typed[Pick(std::size(typed))];
      checkEffect = false;
      step = "text " + c.name + " " + Quoted(text);
    } else if (c.kind == "spin" && Pick(3) == 0) {
      // A number typed into its field (what it shows is the number, or the limit it stands at).
      static const char* const typed[] = {"0", "7", "-3", "100000"};
      checkEffect = false;
      step = "text " + c.name + " " + Quoted(typed[Pick(std::size(typed))]);
    } else if (c.kind == "track" || c.kind == "spin") {
      static const char* const keys[] = {"Up", "Down", "PageUp", "PageDown", "Home", "End"};
      const std::string key = keys[Pick(std::size(keys))];
      step = "key " + c.name + " " + key;
      asksForShown = AtALimit(c.state);  // a key towards the limit it stands at moves nothing
      // (Every one of them takes the arrows; not every one the others: an up-down's arrows.)
      if (key != "Up" && key != "Down") checkEffect = false;
    } else if (c.kind == "other" || c.kind == "area") {
      // The mouse on a drawing: its menu, a drag, the wheel (what they show depends on what is
      // drawn: no change is asked for).
      checkEffect = false;
      switch (Pick(c.kind == "other" ? 3 : 2)) {
        case 0: step = "wheel " + c.name + " " + (Pick(2) ? "1" : "-1"); break;
        case 1: {
          const std::string from = std::to_string(5 + Pick(40)) + " " + std::to_string(5 + Pick(40));
          const std::string to = std::to_string(5 + Pick(80)) + " " + std::to_string(5 + Pick(60));
          if (!(failure = Act("press " + c.name + " " + from)).empty()) return failure;
          if (!(failure = Act("move " + c.name + " " + to + " left")).empty()) return failure;
          step = "release " + c.name + " " + to;
          break;
        }
        default: step = "rclick " + c.name; break;
      }
    } else {
      if (c.kind == "radio" || Matches(plan_.radios, c)) asksForShown = c.state == "checked";
      if (c.kind == "button") asksForShown = c.state == "down";  // a button of a group already down
      if (c.kind == "item") asksForShown = c.state == "checked";
      step = "click " + c.name;
    }
    // The same step again asks for what the first one showed (a port label chosen twice).
    if (asksForShown || step == lastStep_) checkEffect = false;
    lastStep_ = step;
    const std::vector<std::string> before = screen.forms;
    const std::size_t boxesBefore = boxes_;
    State stateBefore;
    if (!(failure = TakeState(stateBefore)).empty()) return failure;
    const auto stepStarted = Clock::now();
    // A step that works through a disabled control does nothing.
    bool inert = false;
    if (const auto other = plan_.actsThrough.find(acted.name); other != plan_.actsThrough.end()) {
      const auto shown = stateBefore.find(other->second);
      inert = shown != stateBefore.end() && shown->second.find(" disabled ") != std::string::npos;
    }
    if (inert) checkEffect = false;
    quiet_ = false;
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
      // A list without an item #n is no fault, nor a caption that a disabled item of a sub-menu
      // shares (`choose` takes the first), nor an item whose sub-menu the menu disabled as it
      // opened (a person sees it greyed); anything else a person could do must work.
      const bool sharedCaption = step.rfind("choose ", 0) == 0 && (answer.find("is disabled") != std::string::npos ||
                                                                   answer.find("cannot be reached") != std::string::npos);
      const bool cameUp = CameUpSince(answer);
      if (answer.find("has no item") == std::string::npos && !sharedCaption && !cameUp)
        return step + ": " + answer.substr(5);
      if (cameUp) {
        // The step never happened: there is nothing of it to check.
        record_ << "(a modal window came up before the step)\n";
        return List(screen);
      }
      checkEffect = false;
    }
    if (!(failure = List(screen)).empty()) return failure;
    std::set<std::string> popped = screen.popped;  // (each listing names the menus shown since the last)
    // What a step opens may be shown but not yet on the screen (exposed) when listed first: the
    // walker looks again before it says a window did not open.
    const auto lookAgain = [&](const std::function<bool()>& done) -> std::string {
      for (int look = 0; look < 10 && !done(); ++look) {
        std::string f = Step("wait 100");
        if (f.empty()) f = List(screen);
        if (!f.empty()) return f;
        popped.insert(screen.popped.begin(), screen.popped.end());
      }
      return {};
    };
    const auto isShown = [&](const std::string& what) {
      return what.find('.') != std::string::npos
                 ? popped.count(what) > 0
                 : std::find(screen.forms.begin(), screen.forms.end(), what) != screen.forms.end();
    };
    if (const auto target = plan_.opensWindow.find(acted.name);
        target != plan_.opensWindow.end() && !isShown(target->second) && boxes_ == boxesBefore && !inert &&
        std::find(before.begin(), before.end(), target->second) == before.end() &&
        !(acted.kind == "button" && (target->second == acted.Form() + "." + acted.menu ||
                                     target->second == acted.Form() + "." + acted.dropDown)))
      if (!(failure = lookAgain([&] { return isShown(target->second) || boxes_ != boxesBefore; })).empty())
        return failure;
    if (OpensWindow(acted.caption) && before.size() == 1 && screen.forms.size() == 1 && boxes_ == boxesBefore)
      if (!(failure = lookAgain([&] { return screen.forms.size() > 1 || boxes_ != boxesBefore; })).empty())
        return failure;
    std::vector<std::string> opened;
    for (const std::string& f : screen.forms)
      if (std::find(before.begin(), before.end(), f) == before.end()) opened.push_back(f);
    for (const std::string& f : opened)
      if (std::find(plan_.boardNotices.begin(), plan_.boardNotices.end(), f) != plan_.boardNotices.end()) {
        record_ << "(" << f << " came up on its own)\n";
        return {};
      }
    // A drop-down button's menu opens from its arrow (pressed by `choose`), not by its click.
    if (const auto target = plan_.opensWindow.find(dropDownOf);
        !dropDownOf.empty() && target != plan_.opensWindow.end() && !popped.count(target->second))
      return step + ": the arrow of " + dropDownOf + " did not show the menu " + target->second;
    const auto target = plan_.opensWindow.find(acted.name);
    const bool ownDropDown = target != plan_.opensWindow.end() && acted.kind == "button" &&
                             (target->second == acted.Form() + "." + acted.menu ||
                              target->second == acted.Form() + "." + acted.dropDown);
    // What the control opens is shown now (unless it was shown before: the step may close it).
    if (target != plan_.opensWindow.end() && !ownDropDown) {
      const std::string& what = target->second;
      const bool menu = what.find('.') != std::string::npos;
      const bool wasShown = !menu && std::find(before.begin(), before.end(), what) != before.end();
      const bool shown = isShown(what);
      if (!wasShown && !shown && boxes_ == boxesBefore && !inert)
        return step + ": \"" + acted.caption + "\" did not show " + (menu ? "the menu " : "the window ") + what;
      if (wasShown || menu) checkEffect = false;  // showing again what is shown changes nothing
    } else if (OpensWindow(acted.caption)) {
      // (Checked when the control's own window was the only one shown: a window already open may
      // be the one it opens.)
      if (before.size() == 1 && opened.empty() && boxes_ == boxesBefore)
        return step + ": \"" + acted.caption + "\" showed no window";
      if (before.size() > 1) checkEffect = false;
    }
    // Something a person sees or the board hears has changed: a window shown or hidden, a box, or
    // what the state lists.
    State stateAfter;
    if (!(failure = TakeState(stateAfter)).empty()) return failure;
    if (!(failure = OffScreen(step, stateBefore, stateAfter)).empty()) return failure;
    const std::set<std::string> windowsBefore(before.begin(), before.end());
    if (const auto line = plan_.refusalShownIn.find(acted.name); line != plan_.refusalShownIn.end()) {
      const auto said = stateBefore.find(line->second);
      if (said != stateBefore.end() && !TextOf(said->second).empty()) checkEffect = false;
    }
    const auto changed = [&] {
      return boxes_ != boxesBefore || std::set<std::string>(screen.forms.begin(), screen.forms.end()) != windowsBefore ||
             !Changes(stateBefore, stateAfter).empty();
    };
    if (checkEffect && !changed()) {
      // What a step starts may show a moment later (a thread that starts the board, on a machine
      // under load): the walker looks again for a while before it calls the step ineffective.
      for (int look = 0; look < 10 && !changed(); ++look) {
        if (!(failure = Step("wait 300")).empty()) return failure;
        if (!(failure = List(screen)).empty()) return failure;
        if (!(failure = TakeState(stateAfter)).empty()) return failure;
      }
      if (!changed()) {
        const auto shown = stateBefore.find(acted.name);
        return step + ": the step on " + acted.name + " (\"" + acted.caption + "\") changed nothing a person sees or the "
               "board hears" + (shown != stateBefore.end() ? " (it shows " + shown->second + ")" : std::string());
      }
      // Each effect is the step's own: a timer's tick or a polled call may have come in the
      // meantime. A quiet time as long as the step was looked at (at least two periods of the
      // slowest timer), with no step, must not bring it all too.
      const double took = std::chrono::duration<double>(Clock::now() - stepStarted).count();
      const auto quiet = std::max(plan_.quietTime, std::chrono::milliseconds(static_cast<long>(took * 1000)));
      const bool windowsOrBoxes =
          boxes_ != boxesBefore || std::set<std::string>(screen.forms.begin(), screen.forms.end()) != windowsBefore;
      if (!windowsOrBoxes) {
        record_ << "(looked at for " << took << " s: a quiet time of " << quiet.count() << " ms follows)\n";
        if (!(failure = Step("wait " + std::to_string(quiet.count()))).empty()) return failure;
        State quietState;
        if (!(failure = TakeState(quietState)).empty()) return failure;
        const double quietFor = std::chrono::duration<double>(quiet).count();
        if (OwnChanges(stateBefore, stateAfter, quietState, took, quietFor).empty()) {
          std::string which;
          for (const std::string& k : Changes(stateBefore, stateAfter)) which += " " + k;
          return step + ": the step on " + acted.name + " (\"" + acted.caption + "\") changed only what changes with "
                 "no step too:" + which;
        }
        stateAfter = std::move(quietState);
      }
    }
    lastState_ = std::move(stateAfter);
    quiet_ = true;
    // A window that opened stays for a few steps; then it may be closed (the end closes what is
    // left).
    for (const std::string& f : opened) young_[f] = 2 + static_cast<int>(Pick(2));
    return {};
  }

  // The first time a holder the plan names is shown (and not behind a modal window), a right click
  // on it shows its menu: a menu lost by one holder is not hidden by another that holds it still.
  std::string HoldersHoldTheirMenus(Screen& screen) {
    for (const auto& [holder, menu] : plan_.menuHolders) {
      if (heldChecked_.count(holder)) continue;
      const std::string form = holder.substr(0, holder.find('.'));
      if (std::find(screen.forms.begin(), screen.forms.end(), form) == screen.forms.end()) continue;
      if (!screen.modal.empty() && !screen.modal.count(form)) continue;
      const bool window = holder.find('.') == std::string::npos;
      heldChecked_.insert(holder);
      quiet_ = false;
      // A window is clicked near its corner, where its own controls seldom lie.
      const std::string step = window ? "rclick " + form + "." + form + " 3 3" : "rclick " + holder;
      std::string answer;
      std::string failure = Step(step, &answer);
      if (!failure.empty()) return failure;
      if (answer.rfind("fail\t", 0) == 0) {
        if (CameUpSince(answer)) return List(screen);
        return step + ": " + answer.substr(5);
      }
      if (!(failure = List(screen)).empty()) return failure;
      if (!screen.popped.count(menu))
        return step + ": the right button on " + holder + " did not show its menu " + menu;
    }
    return {};
  }

  // What the program keeps: the text and state of every named control and menu item of every
  // window it has, shown or not ("state all"), by name; what changes with no step is left out.
  using Kept = std::map<std::string, std::string>;
  std::string TakeKept(Kept& kept) {
    std::string answer;
    std::string failure = Step("state all", &answer);
    if (!failure.empty()) return failure;
    std::istringstream in(answer);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f = Fields(line);
      if (f.size() < 3 || f[0] != "state" || f[1].find('.') == std::string::npos) continue;
      if (noise_.count(f[1]) || turning_.count(f[1]) || RestartDiffers(f[1])) continue;
      kept[f[1]] = KeptValue(f[2]);
    }
    return {};
  }
  // (A * in an entry stands for any part of a name.)
  bool RestartDiffers(const std::string& name) const {
    for (const std::string& e : plan_.restartDiffers) {
      const std::size_t star = e.find('*');
      if (star == std::string::npos ? e == name
                                    : name.size() + 1 >= e.size() && name.compare(0, star, e, 0, star) == 0 &&
                                          name.compare(name.size() - (e.size() - star - 1), std::string::npos, e,
                                                       star + 1) == 0)
        return true;
    }
    return false;
  }
  // A control's "shown enabled L T W H TEXT STATE" (a menu item's "shown enabled CAPTION STATE")
  // without what is not kept: whether it is shown or enabled, its place and size.
  static std::string KeptValue(const std::string& value) {
    std::vector<std::string> words;
    std::istringstream in(value);
    for (std::string w; in >> w;) words.push_back(w);
    std::size_t skip = 2;
    bool geometry = words.size() >= 6;
    for (std::size_t i = 2; i < 6 && geometry; ++i)
      geometry = !words[i].empty() && words[i].find_first_not_of("-0123456789") == std::string::npos;
    if (geometry) skip = 6;
    // With no item chosen, the length of a list is what it offers (a history of what was typed),
    // not a value.
    if (words.size() >= skip + 4 && words[words.size() - 4] == "item" && words[words.size() - 3] == "-1")
      words.resize(words.size() - 2);
    // A slider's or a spin edit's limits follow the board and the mode; its position is the value.
    if (words.size() >= skip + 5 && (words[words.size() - 5] == "position" || words[words.size() - 5] == "value") &&
        words[words.size() - 3] == "in")
      words.resize(words.size() - 3);
    std::string out;
    for (std::size_t i = skip; i < words.size(); ++i) out += (out.empty() ? "" : " ") + words[i];
    return out;
  }
  static std::string CompareKept(const Kept& before, const Kept& after) {
    std::string out;
    for (const auto& [name, value] : before) {
      const auto a = after.find(name);
      if (a == after.end())
        out += "\n  " + name + " is gone (before the end it showed \"" + value + "\")";
      else if (a->second != value)
        out += "\n  " + name + " shows \"" + a->second + "\" (before the end \"" + value + "\")";
    }
    for (const auto& [name, value] : after)
      if (!before.count(name)) out += "\n  " + name + " is new (\"" + value + "\")";
    return out;
  }

  // Takes the plan's start step and notes the first call that carries the settings after it (the
  // line of the board's call log; "none" when the board heard none in 5 s); `stop` (before the
  // end): the plan's stop step follows.
  std::string TakeStart(std::string& call, bool stop) {
    if (plan_.startStep.empty()) return {};
    quiet_ = false;
    std::error_code ec;
    const std::string log = dir_ + "/calls.log";
    call = "none";
    // Before the end the work may be running already: a start step that stops it is taken again.
    for (int attempt = 0; attempt < (stop ? 2 : 1) && call == "none"; ++attempt) {
      const auto from = std::filesystem::exists(log, ec) ? std::filesystem::file_size(log, ec) : 0;
      std::string failure = Act(plan_.startStep);
      if (!failure.empty()) return failure;
      for (int look = 0; look < (stop && attempt == 0 ? 10 : 25) && call == "none"; ++look) {
        std::ifstream in(log, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        for (std::string line; std::getline(in, line) && !in.eof();)
          if (line.find(" " + plan_.settingsCall + "(") != std::string::npos) {
            call = line;
            break;
          }
        if (call == "none" && !(failure = Step("wait 200")).empty()) return failure;
      }
    }
    record_ << "settings sent: " << call << "\n";
    if (stop && !plan_.stopStep.empty()) return Act(plan_.stopStep);
    return {};
  }
  // The call's fields ("name=value"; the call itself under "call"), less those the plan lists.
  std::map<std::string, std::string> CallFields(const std::string& line) const {
    std::map<std::string, std::string> fields;
    const std::size_t close = line.find(')');
    fields["call"] = line.substr(0, close == std::string::npos ? line.size() : close + 1);
    std::istringstream in(close == std::string::npos ? std::string() : line.substr(close + 1));
    for (std::string w; in >> w;) {
      const std::size_t eq = w.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = w.substr(0, eq);
      bool left = false;
      for (const std::string& e : plan_.callDiffers)
        left = left || e == key ||
               (e.size() > 2 && e.compare(e.size() - 2, 2, ".*") == 0 && key.rfind(e.substr(0, e.size() - 1), 0) == 0);
      if (!left) fields[key] = w.substr(eq + 1);
    }
    return fields;
  }
  std::string CompareCalls(const std::string& before, const std::string& after) const {
    if (plan_.startStep.empty()) return {};
    const auto b = CallFields(before), a = CallFields(after);
    std::string out;
    for (const auto& [key, value] : b) {
      const auto i = a.find(key);
      const std::string now = i == a.end() ? std::string("(none)") : i->second;
      if (now != value) out += "\n  " + plan_.settingsCall + " " + key + " is " + now + " (before the end " + value + ")";
    }
    for (const auto& [key, value] : a)
      if (!b.count(key)) out += "\n  " + plan_.settingsCall + " " + key + " is " + value + " (before the end none)";
    return out;
  }

  // Which of the changes from `before` to `after` (`took` apart) are the step's own: not brought
  // too by the quiet time from `after` to `quiet` (`quietFor` long). A call the board hears counts
  // by its rate: more of it than the quiet time's rate explains.
  std::vector<std::string> OwnChanges(const State& before, const State& after, const State& quiet,
                                      double took, double quietFor) const {
    std::vector<std::string> own;
    const std::vector<std::string> again = Changes(after, quiet);
    const auto count = [](const State& s, const std::string& k) {
      const auto i = s.find(k);
      return i == s.end() ? 0.0 : std::atof(i->second.c_str());
    };
    for (const std::string& k : Changes(before, after)) {
      if (k.rfind("call:", 0) == 0) {
        const double stepped = count(after, k) - count(before, k);
        const double alone = count(quiet, k) - count(after, k);
        if (alone <= 0 ? stepped > 0 : stepped > 1.5 * alone * took / std::max(quietFor, 0.001) + 1) own.push_back(k);
      } else if (std::find(again.begin(), again.end(), k) == again.end()) {
        own.push_back(k);
      }
    }
    return own;
  }

  // A step whose answer must not fail.
  std::string Act(const std::string& step) {
    std::string answer;
    std::string failure = Step(step, &answer);
    if (failure.empty() && answer.rfind("fail\t", 0) == 0 && !CameUpSince(answer)) failure = step + ": " + answer.substr(5);
    return failure;
  }
  // Whether the step failed on a modal window that came up on its own since the listing (the
  // notice of a board unplugged a moment before): a person meets it the same way.
  static bool CameUpSince(const std::string& answer) {
    return answer.find("is behind the modal window") != std::string::npos;
  }

  // "item I of N": I and N (-1 and 0 when the state says no such thing).
  static std::pair<int, int> ItemOf(const std::string& state) {
    int index = -1, count = 0;
    if (std::sscanf(state.c_str(), "item %d of %d", &index, &count) != 2) return {-1, 0};
    return {index, count};
  }
  // "position P in MIN MAX" or "value V in MIN MAX" at one of its limits.
  static bool AtALimit(const std::string& state) {
    int v = 0, low = 0, high = 0;
    if (std::sscanf(state.c_str(), "position %d in %d %d", &v, &low, &high) != 3 &&
        std::sscanf(state.c_str(), "value %d in %d %d", &v, &low, &high) != 3)
      return false;
    return v <= low || v >= high;
  }

  // What a person sees and the board hears: every control's state and each form's picture
  // ("state" of RunScript.h), the calls in the board's log by name, the files the program
  // writes. Changes seen between two states with no step between are the program's own (live
  // data, clocks): they are learned and count no more.
  std::string TakeState(State& state) {
    std::string answer;
    std::string failure = Step("state", &answer);
    if (!failure.empty()) return failure;
    state.clear();
    std::istringstream in(answer);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f = Fields(line);
      if (f.size() >= 3 && f[0] == "state") state[f[1]] = f[2];
    }
    std::ifstream log(dir_ + "/calls.log", std::ios::binary);
    log.seekg(static_cast<std::streamoff>(callsRead_));
    for (std::string line; std::getline(log, line);) {
      if (log.eof()) break;  // a line not yet ended
      callsRead_ += line.size() + 1;
      // A call's kind; a Get's is its code (the one asked of the board now, the others polled).
      std::size_t end = line.find_first_of("(\t:");
      if (end != std::string::npos && end >= 3 && line.compare(end - 3, 4, "Get(") == 0)
        end = line.find_first_of(",)", end);
      ++calls_[line.substr(0, end)];
    }
    for (const auto& [call, count] : calls_) state["call:" + call] = std::to_string(count);
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path top = fs::path(dir_).parent_path();
    for (auto i = fs::recursive_directory_iterator(top, ec); !ec && i != fs::recursive_directory_iterator();
         i.increment(ec)) {
      const std::string path = i->path().string();
      if (path.rfind(dir_ + "/", 0) == 0 && path.rfind(scratch_, 0) != 0) continue;  // the walker's own
      if (i->is_directory(ec) && i->path().filename() == "registry") {
        i.disable_recursion_pending();  // the store of modules, not the program's files
        continue;
      }
      if (!i->is_regular_file(ec)) continue;
      const auto time = fs::last_write_time(i->path(), ec).time_since_epoch().count();
      state["file:" + path] = std::to_string(i->file_size(ec)) + " " + std::to_string(time);
    }
    if (quiet_) {
      // A text that only turns round (a marquee) keeps its letters: it still counts when it says
      // something else. Anything else that changes on its own counts no more.
      for (const std::string& k : Changes(lastState_, state)) {
        const auto before = lastState_.find(k);
        const auto after = state.find(k);
        const bool turned = before != lastState_.end() && after != state.end() && before->second != after->second &&
                            Letters(before->second) == Letters(after->second);
        if (turned && !noise_.count(k))
          turning_.insert(k);
        else
          noise_.insert(k);
      }
    }
    return {};
  }
  // A window the step placed or showed (its bounds changed, or it came up) that lies partly off
  // the screen, unless the plan allows it that edge.
  std::string OffScreen(const std::string& step, const State& before, const State& after) const {
    if (plan_.screenWidth <= 0 || plan_.screenHeight <= 0) return {};
    for (const auto& [form, value] : after) {
      if (form.find('.') != std::string::npos || form.find(':') != std::string::npos) continue;
      int left = 0, top = 0, width = 0, height = 0;
      if (std::sscanf(value.c_str(), "%d %d %d %d", &left, &top, &width, &height) != 4) continue;
      const auto was = before.find(form);
      int l0 = 0, t0 = 0, w0 = 0, h0 = 0;
      if (was != before.end() && std::sscanf(was->second.c_str(), "%d %d %d %d", &l0, &t0, &w0, &h0) == 4 &&
          l0 == left && t0 == top && w0 == width && h0 == height)
        continue;  // not placed by the step
      const std::pair<const char*, int> beyond[] = {{"left", -left},
                                                    {"top", -top},
                                                    {"right", left + width - plan_.screenWidth},
                                                    {"bottom", top + height - plan_.screenHeight}};
      for (const auto& [edge, by] : beyond) {
        if (by <= 0) continue;
        bool allowed = false;
        for (const WalkPlan::Overhang& o : plan_.overhangs)
          allowed = allowed || (o.form == form && o.edge == edge && (o.most < 0 || by <= o.most));
        if (!allowed)
          return step + ": the window " + form + " (" + std::to_string(left) + " " + std::to_string(top) + " " +
                 std::to_string(width) + " " + std::to_string(height) + ") lies " + std::to_string(by) +
                 " pixels beyond the " + edge + " edge of the screen (" + std::to_string(plan_.screenWidth) + " x " +
                 std::to_string(plan_.screenHeight) + ")";
      }
    }
    return {};
  }

  // The text in a control's state ("shown enabled L T W H TEXT STATE"), without the blanks at
  // its ends; empty for none.
  static std::string TextOf(const std::string& value) {
    std::size_t at = 0;
    for (int field = 0; field < 6 && at != std::string::npos; ++field) at = value.find(' ', at + (field ? 1 : 0));
    const std::size_t last = value.rfind(' ');
    if (at == std::string::npos || last == std::string::npos || last <= at) return {};
    std::string text = value.substr(at + 1, last - at - 1);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text == "-" ? std::string() : text;
  }
  static std::string Letters(std::string text) {
    std::sort(text.begin(), text.end());
    return text;
  }
  std::vector<std::string> Changes(const State& a, const State& b) const {
    std::vector<std::string> out;
    const auto differ = [this](const std::string& k, const std::string& x, const std::string& y) {
      return x != y && (!turning_.count(k) || Letters(x) != Letters(y));
    };
    for (const auto& [k, v] : b) {
      const auto i = a.find(k);
      if ((i == a.end() || differ(k, i->second, v)) && !noise_.count(k)) out.push_back(k);
    }
    for (const auto& [k, v] : a)
      if (!b.count(k) && !noise_.count(k)) out.push_back(k);
    return out;
  }

  // The answer to a file dialog of the kind: a prepared file to open, a fresh name (or FIFO) to
  // save to; empty when there is none.
  std::string FileFor(const std::string& kind) {
    // Each prepared file in turn, from a place the seed chooses.
    if (kind == "OpenDialog") {
      std::vector<std::string> files = files_;
      for (const std::string& s : saves_)
        if (std::filesystem::is_regular_file(s)) files.push_back(s);
      return files.empty() ? std::string() : files[(offered_++ + seed_) % files.size()];
    }
    const std::string name = scratch_ + "/saved-" + std::to_string(++saved_) + (fifo_ ? ".fifo" : "");
    if (fifo_ && ::mkfifo(name.c_str(), 0600) != 0) return {};
    // What the program saved is offered to its open dialogs too, once it is there.
    if (!fifo_) saves_.push_back(name);
    return name;
  }

  std::string CloseForm(const std::string& form) {
    quiet_ = false;
    const auto button = plan_.closeWith.find(form);
    const std::string step = button == plan_.closeWith.end() ? "close " + form : "click " + button->second;
    std::string answer;
    State before, after;
    std::string failure = TakeState(before);
    if (!failure.empty()) return failure;
    if (!(failure = Step(step, &answer)).empty()) return failure;
    if (answer.rfind("fail\t", 0) == 0) return step + ": " + answer.substr(5);
    // A window may take a moment to go (a thread to stop); a bound that holds under sanitizers.
    // One that refuses and shows why (a field it set back) is closed again, as a person would.
    Screen screen;
    for (int i = 0; i < 50; ++i) {
      if (!(failure = List(screen)).empty()) return failure;
      if (std::find(screen.forms.begin(), screen.forms.end(), form) == screen.forms.end()) return {};
      if (i == 10) {
        if (!(failure = TakeState(after)).empty()) return failure;
        bool shown = false;
        for (const std::string& k : Changes(before, after)) shown = shown || k.rfind(form + ".", 0) == 0;
        if (shown) {
          if (!(failure = Step(step, &answer)).empty()) return failure;
          if (answer.rfind("fail\t", 0) == 0) return step + " (again): " + answer.substr(5);
        }
      }
      if (!(failure = Step("wait 100")).empty()) return failure;
    }
    return "the window " + form + " cannot be closed";
  }

  // A pop-up menu that no control holds fails the walk, unless a control shows it from code
  // (opensWindow names it): its items cannot be reached.
  std::string Unreachable(const Screen& screen) const {
    for (const std::string& menu : screen.unheld) {
      bool shown = false;
      for (const auto& [control, what] : plan_.opensWindow) shown = shown || what == menu;
      bool known = false;
      for (const auto* list : {&plan_.leaveAlone, &plan_.knownFaults})
        known = known || std::find(list->begin(), list->end(), menu) != list->end();
      if (!shown && !known) return "the pop-up menu " + menu + " is held by no control: its items cannot be reached";
    }
    return {};
  }

  // The shown control whose step shows the item's pop-up menu from code (opensWindow).
  const Control* ShownBy(const Screen& screen, const Control& item) const {
    for (const auto& [control, what] : plan_.opensWindow) {
      if (what != item.Form() + "." + item.menu) continue;
      for (const Control& c : screen.controls)
        if (c.name == control && !Left(c)) return &c;
    }
    return nullptr;
  }
  // Whether the item's pop-up menu (of the form or of one of its frames) was shown.
  static bool Popped(const Screen& screen, const Control& item) {
    for (const std::string& m : screen.popped)
      if (m.rfind(item.Form() + ".", 0) == 0 && m.size() > item.menu.size() &&
          m.compare(m.size() - item.menu.size() - 1, std::string::npos, "." + item.menu) == 0)
        return true;
    return false;
  }

  // The control shown on the same window whose pop-up menu holds the item.
  const Control* Holder(const Screen& screen, const Control& item) const {
    for (const Control& c : screen.controls)
      if (c.kind != "popupitem" && c.kind != "item" && c.kind != "menu" &&
          (c.menu == item.menu || c.dropDown == item.menu) && c.Form() == item.Form() && !Left(c))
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
    for (std::string line; std::getline(in, line);)
      if (line.rfind("form\t", 0) == 0) shownEver_.insert(Fields(line)[1]);
    in.clear();
    in.str(answer);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f = Fields(line);
      if (f.size() >= 4 && f[0] == "form") {
        screen.forms.push_back(f[1]);
        if (f[3] == "modal") screen.modal.insert(f[1]);
      } else if (f.size() >= 5 && f[0] == "control") {
        screen.controls.push_back(
            {f[1], f[2], f[3], f[4], f.size() >= 6 ? f[5] : std::string(), f.size() >= 7 ? f[6] : std::string()});
      } else if (f.size() >= 3 && f[0] == "popup" && f[2] == "unheld") {
        screen.unheld.push_back(f[1]);
      } else if (f.size() >= 2 && f[0] == "popped") {
        screen.popped.insert(f[1]);
      }
    }
    return {};
  }

  // Sends a step and waits for its answer (the lines up to "ok" or "fail"); checks the boxes.
  std::string Step(const std::string& step, std::string* answer = nullptr) {
    if (step != "state") record_ << "> " << step << "\n";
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
      if (!run_.Running())
        return step + ": the program ended with status " + std::to_string(run_.Wait(std::chrono::seconds(0))) +
               Sanitizer();
      if (Clock::now() > limit) return step + ": the program did not answer in 60 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (step != "list" && step != "state") record_ << got;
    if (step != "list" && step != "state" && step.rfind("wait", 0) != 0) lastAction_ = step;
    std::istringstream in(got);
    for (std::string l; std::getline(in, l);) {
      std::vector<std::string> f = Fields(l);
      if (step == "list" && !f.empty() && f[0] == "form") record_ << l << "\n";  // the windows shown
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
  // One of the controls, a control that opens a window not yet shown in this walk four times as
  // likely as another.
  const Control* PickWeighted(const std::vector<const Control*>& controls) {
    std::vector<std::size_t> weights;
    for (const Control* c : controls) {
      const auto target = plan_.opensWindow.find(c->name);
      weights.push_back(target != plan_.opensWindow.end() && target->second.find('.') == std::string::npos &&
                                !shownEver_.count(target->second)
                            ? 4
                            : 1);
    }
    std::size_t total = 0;
    for (std::size_t w : weights) total += w;
    std::size_t at = Pick(total);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (at < weights[i]) return controls[i];
      at -= weights[i];
    }
    return controls.back();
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
  std::vector<std::string> saves_;               // the names given to the save dialogs
  std::map<std::string, std::string> fileDialogs_;  // a step seen to open a file dialog: its kind
  std::string dialogSeen_;                        // the kind of file dialog the last step showed
  int saved_ = 0;
  std::size_t offered_ = 0;
  std::string lastStep_;                          // the last step OneStep took
  State lastState_;                               // after the last step
  bool quiet_ = false;                            // nothing was done since lastState_ was taken
  std::set<std::string> noise_;                   // what changes with no step
  std::set<std::string> turning_;                 // ... by turning round what it shows
  std::map<std::string, int> calls_;              // the board's calls so far, by name
  std::size_t callsRead_ = 0;
  std::set<std::string> shownEver_;               // the windows shown so far in the walk
  std::set<std::string> heldChecked_;             // the menu holders whose menu a right click showed
  std::map<std::string, int> young_;              // windows a step opened: steps before they may close
  std::ostringstream record_;
};

}  // namespace qortest
