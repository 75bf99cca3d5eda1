// Run scripts: steps that drive a program through its windows as a person would, for the
// end-to-end tests of the real programs.
//
// QOR_RUN_SCRIPT=<file> makes TApplication::Run run the file's steps on the main thread once the
// main form shows. While a script runs, no message box or dialog waits for a person: each takes
// the answer the script queued with `answer`, else its default button (file dialogs: cancel).
// When the steps are done the program runs on as usual; a script that should end the program
// says `close`. A failed step ends the program at once with exit status 3 and writes
//     <program>: run script <file>:<line>: <step>: <reason>
// to stderr. Run tests unattended (QOR_UNATTENDED=1) and with QOR_DIALOG_LOG=<file>, which gets
// one line per message box or dialog (see Dialogs.h).
//
// The file: one step per line; blank lines and lines that start with # are skipped. Words are
// separated by spaces; a word with spaces is written in double quotes ("Имя файла", with \" and
// \\ inside). A control is named Form.Component: the Name of a form (the main form is also
// "Main") and the Name of a component the form owns, or the form's own Name for the form itself
// (Main.MainWindowForm: its caption). A control of a frame is named through the frame:
// Form.Frame.Component (a frame within a frame adds its name in the same way). Components are found
// without regard to case. A step acts only on a control that is shown and enabled, as a person
// could; while a modal window is shown, a step that acts on another window (click, select, text,
// key, press, move, release, dblclick, rclick, wheel, choose, chord, close, place) fails, naming
// the modal window; steps that only look (expect, waitfor, waitmatch, png, list, focus, where) work on
// every window.
//
//   click  Form.Component            clicks a button, speed button, tool button, check box,
//                                    radio button or menu item (its OnClick runs)
//   select Form.Component ITEM       chooses the item with this text in a combo box, list box,
//                                    radio group or page control (#N: the item at index N), as
//                                    the user does: the change handlers run (in a list box of
//                                    several choices the item alone is chosen, as a plain click)
//   text   Form.Component TEXT       sets the text of an edit, memo, spin edit or editable combo box
//                                    (the change handler runs)
//   key    Form.Component KEY        presses and releases a key in the control: one character
//                                    (a, 7, ж, ...) or Enter, Esc, Tab, Space, Back, Delete,
//                                    Insert, Up, Down, Left, Right, Home, End, PageUp, PageDown,
//                                    F1 ... F12; the key handlers and the hooks see it
//   answer RESULT [FILE]             queues the answer to the next message box or dialog: OK,
//                                    Cancel, Yes, No, Abort, Retry, Ignore; a file dialog takes
//                                    OK with the file's name, a colour dialog OK with the colour
//                                    as #RRGGBB (answer OK #FF8000). An answer with FILE waits
//                                    for the next file dialog: a box shown before it passes it by.
//                                    A Save dialog that asks before replacing a file asks it when
//                                    FILE exists: the next answer (Yes, or No: the dialog is
//                                    cancelled) answers the question
//   wait   MS                        lets the program run for MS milliseconds
//   waitfor Form.Component[.Property] VALUE [MS]
//                                    waits until the value is shown, at most MS milliseconds
//                                    (default 5000); fails when it is not
//   waitmatch Form.Component[.Property] REGEX [MS]
//                                    the same for a value that the whole regular expression
//                                    (ECMAScript) matches: a count that has passed a number,
//                                    the next of a series of file names
//   expect Form.Component[.Property] VALUE
//                                    the value must be shown now
//   png    [Form] FILE               saves a picture of the form (default: the main form)
//   close  [Form]                    closes the form (default: the main form) as the user would
//   place  Form LEFT TOP WIDTH HEIGHT
//                                    moves and resizes a shown form as the user does by dragging
//                                    its title bar and its border: a maximized form is put back
//                                    to its normal state first; a form of fixed size cannot be
//                                    resized (give its own size); the size stays within the
//                                    window's tracking limits
//
// The mouse, at a point X Y of the control (pixels from its top left; the centre when left out).
// STATE is a button (Left, Right, Middle) and the keys held, joined by "+": Left+Shift, Right+Ctrl,
// Shift (no button: moving with Shift held). The events go to the widget under the point.
//   press    Form.Component X Y [STATE]    presses a button (default Left)
//   move     Form.Component X Y [STATE]    moves the mouse with the buttons of STATE held
//   release  Form.Component X Y [STATE]    releases the button (default Left)
//   dblclick Form.Component [X Y]          double-clicks with the left button
//   rclick   Form.Component [X Y]          clicks with the right button (the pop-up menu of the
//                                          control, else of its nearest parent with one, opens)
//   wheel    Form.Component NOTCHES [X Y]  turns the wheel (positive: away from the user)
//   chord  Form[.Component] KEYS     makes the form the active window (focus on the control when
//                                    one is named) and presses KEYS as a keyboard does: the
//                                    shortcuts and menu accelerators see them first. KEYS: a key
//                                    as for `key`, with Ctrl+, Shift+, Alt+ before it
//                                    (Ctrl+Shift+F1, Alt+Ф, Alt+F, Esc)
//   choose Form.Component CAPTION    opens the control's menu and chooses the item with this
//                                    caption (the & of an accelerator left out): a menu item's
//                                    sub-menu, a tool or speed button's drop-down menu, a
//                                    control's pop-up menu (opened with the right button, as
//                                    rclick), a combo box's list; each sub-menu on the way
//                                    opens, running its item's OnClick first
//   box    TEXT                      the next message box or dialog must show TEXT in its text
//                                    or caption (a colour dialog's text: the colour it opens
//                                    with, #RRGGBB); the script fails when another one appears
//   list                             writes the shown forms and the controls a person can reach
//                                    on them (see below)
//   focus                            writes the control that has the keyboard focus and the
//                                    controls of its window that Tab can reach (see below)
//   where  Form.Component [#N]       writes where the control (of a form: its client area; of a
//                                    list box with #N: its row N) lies on the screen (see below)
//   state [all]                      writes what the shown forms show (see below); with all,
//                                    the forms not shown too
//
// Interactive mode: when QOR_RUN_SCRIPT names a pipe (a FIFO), its steps are read one at a time
// as they come, and each is answered in the file QOR_RUN_ANSWERS (appended, one line each):
// first a line for each box or dialog that appeared since the last answer,
//     box<TAB>kind<TAB>caption<TAB>text<TAB>answer
// then for `list` the forms whose platform window is on screen and their reachable controls,
//     form<TAB>Name<TAB>caption<TAB>modal|modeless
//     control<TAB>Form.Name<TAB>kind<TAB>caption<TAB>pop-up menu (or -)<TAB>state[<TAB>drop-down menu]
// (the pop-up menu of a tool or speed button without one is its drop-down menu; a button with
// both names its drop-down menu last)
// (a control of a frame as Form.Frame.Name; state: checked or unchecked, down or up (a speed or
// tool button), "item I of N",
// "position P in MIN MAX", "value V in MIN MAX", or -)
// (kinds: button, check, radio, combo, list, radiogroup, tabs, edit, memo, readonly (an edit or
// memo that takes no text), menu (an item with a
// sub-menu), item (a menu item), popupitem (an item of the pop-up menu named last), track,
// spin (a spin edit), label (a label that answers a click), area (a drawing that answers the
// mouse buttons, its moves or the wheel), other (any other control that has a pop-up menu); the
// pop-up menu of a control without one of its own is the one a right click opens, a parent's, as
// Form.Menu when another form owns it),
// then each pop-up menu of a shown form and whether a control (shown or not) or a form holds it, and the pop-up menus shown since the last `list`:
//     popup<TAB>Form.Menu<TAB>held|unheld
//     popped<TAB>Form.Menu
// For `focus`, the control with the keyboard focus (the form's Name when the form itself has it,
// - when no window of the program has it) and each shown, enabled control of its window that Tab
// can reach:
//     focus<TAB>Form.Name
//     tabstop<TAB>Form.Name
// and the buttons that Enter and Esc click there, when it has them:
//     default<TAB>Form.Name
//     cancel<TAB>Form.Name
// For `where`: where<TAB>Form.Name<TAB>left top width height (screen pixels).
// For `state`, each shown form's place, a digest of its picture and whether it stays on top of
// the others, then every named control and menu item of it, reachable or not:
//     state<TAB>Form<TAB>left top width height picture DIGEST [on-top]   (or hidden: `state all`)
//     state<TAB>Form.Name<TAB>shown|hidden enabled|disabled [left top width height] text state
// and last "ok" or "fail<TAB>reason". A failed step does not end the program: the next one is
// read. A step that opens a modal form is answered once the form is shown. The end of the pipe
// ends the script; the program runs on.
//
// Properties for waitfor and expect: Text (the default: the caption or text; of a status bar the
// line it shows, its simple text or its panels joined by " | "), Enabled, Visible,
// Checked, Down, ReadOnly (true or false), ItemIndex, Selected (of a list box: the indexes of the
// chosen items joined with ","), Position, Left, Top, Width, Height
// (numbers; of a form its place and size on the screen), Items (the items, joined with "|"),
// Color (#RRGGBB: a shape's fill, another control's background), FontColor (#RRGGBB: the colour
// of the control's text), ImageIndex (the picture a tool
// button or a menu item shows, as its index in the image list).
//
// A step that opens a modal form or a message box that waits does not hold the script: the next
// steps run while it is open, so that they can fill it in and close it. Any other step is done
// before the next one starts.
//
// Example (the port tester):
//   select Form1.uiDriverName QSB-DIO8A
//   click Form1.bStart
//   click Form1.b3
//   waitfor Form1.Edit_In_Hex 08
//   png /tmp/porttester.png
//   close
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

class QOR_PLATFORM_API TRunScript : public std::enable_shared_from_this<TRunScript> {
 public:
  static constexpr int kFailureStatus = 3;

  struct Step {
    int Line = 0;
    std::string Text;                // the line as written
    std::vector<std::string> Words;  // the verb and its arguments
  };

  // Reads a script; on a mistake (unknown verb, wrong number of words, unclosed quote) returns
  // null and says which line in `error`. `source` names the script in messages.
  static std::shared_ptr<TRunScript> Parse(const std::string& text, const std::string& source, std::string& error);
  // The script named by QOR_RUN_SCRIPT, or null when the variable is not set. A script that
  // cannot be read or parsed gives a script whose first step fails with the reason.
  static std::shared_ptr<TRunScript> FromEnvironment();
  // Reads one line of a script into `step`; false with the reason in `problem` on a mistake.
  // A blank line or a comment gives a step without words.
  static bool ParseLine(const std::string& line, int number, Step& step, std::string& problem);

  const std::vector<Step>& Steps() const { return steps_; }
  // Runs the steps on the main thread from its message loop; `finished` gets an empty text when
  // every step passed, else the failure ("run script <source>:<line>: <step>: <reason>").
  void Start(std::function<void(const std::string& failure)> finished);
  // Stops before the next step (the program ends).
  void Stop();
  bool Running() const { return running_; }

 private:
  TRunScript() = default;
  void Schedule(int delayMs);
  void RunNext();
  // Runs a step; an empty result is success, "wait" and "waitfor" take care of the next step.
  std::optional<std::string> Perform(const Step& step, bool& scheduled);
  void PollUntil(const Step& step, std::function<std::optional<std::string>()> check, std::int64_t deadlineMs);
  void Fail(const Step& step, const std::string& reason);
  void Finish(const std::string& failure);

  // Interactive mode (a pipe of steps): reading, answering, the boxes seen.
  void StartReading(const std::string& pipe);
  void Answer(const std::string& result);
  void CheckBoxes(const Step* step);
  std::string BoxLines();

  std::string source_;
  std::vector<Step> steps_;
  bool interactive_ = false;
  bool pipeEnded_ = false;
  bool idle_ = false;             // waiting for the pipe's next step
  std::string answersFile_;
  std::size_t answered_ = 0;      // steps answered (interactive mode)
  std::size_t boxesSeen_ = 0;     // dialog records already reported
  std::size_t boxesChecked_ = 0;  // dialog records already held against `box`
  std::vector<std::string> expectedBoxes_;
  std::string listing_;           // what the last `list` step wrote
  std::string loadError_;
  std::size_t next_ = 0;
  int acting_ = 0;  // steps under way (a modal form may hold one open)
  bool running_ = false;
  std::function<void(const std::string&)> finished_;
};
