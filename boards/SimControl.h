// The control file of the simulated boards. Its path is taken from the
// environment variable QOR_SIMBOARD_CONTROL; it is read again at every driver
// call, so a test or a person changes a running board by rewriting it.
//
// Text of `key = value` lines; '#' or ';' starts a comment; keys ignore case.
//   present   = 1 | 0 | undefined   the board is plugged in (0: unplugged;
//                                undefined: the presence query is not defined)
//   power     = 1 | 0 | undefined   a generator board has power (undefined:
//                                the power query is not defined)
//   synthesizer = 1 | 0          0: a generator board has no frequency synthesizer
//   frequencies = normal | empty   empty: a generator board lists no clocks
//   maxfrequency = <Hz>          a generator board's highest DAC frequency
//   transfertime = <ms>          time a generator board takes to take a block
//   trigger   = normal | never   never: no block ever becomes ready
//               never@<n>        blocks from block n on never become ready
//               fire             releases a board started by an external
//                                start (before it, no block becomes ready)
//   fail      = name, ...        calls that fail on demand: connect, init,
//                                start, getdata, baselist, wait; getdata@<n>
//                                and wait@<n> fail from block n on; trial and
//                                apply: the Init of an acquisition record in
//                                mode 0 or mode 1 only; read and write: the
//                                Init of a port read, or of a port write or
//                                a DAC output, only
//   present   = 0@<n>            the board is unplugged from block n on
//   getdata.error = <code>       what a failing GetData answers
//   short     = <n>              block n delivers half of its samples
//   pattern   = 1                samples follow the pattern of SimPattern.h
//   ring      = <k>              the driver keeps k blocks: a consumer k
//                                blocks behind loses the oldest (overruns)
//   extclock  = <Hz>             the rate under an external clock
//   initrate  = <Hz>             the rate an acquisition board's Init sets,
//                                whatever rate it is asked for
//   channels  = <n>              an acquisition board answers and acquires n
//                                channels (at most its own)
//   texts     = normal | empty | fail | null   name and library texts
//                                (null: answered without a text)
//   serial    = <number> | fail  serial number answered (0 allowed)
//   timescale = <factor>         real time of one block = its duration x factor
//   calllog   = <path>           append every call and block hash to that file
//   seed      = <number>         seed of the noise
//   channel.<n>.<field> = <v>    signal of channel n (or * for all channels);
//                                fields: amplitude frequency phase harmonic2
//                                harmonic3 noise dc
//   lines.<n> = <value>          what the lines outside a digital port carry
//                                into register n where it is an input
//                                (TRB16X; lines not set read 1)
//   loopback  = 0 | 1            TRB16X: ports of group 1 and group 2 joined
//                                line for line
//   debugflood = <kinds> <n>     from the registration of a debug receiver on,
//                                n messages a second of each kind of the
//                                QOR_DEBUG_* bits <kinds> (0x100: plot
//                                requests) that the receiver asked for, from
//                                a thread of the driver's own
// A key prefixed with a driver's name and a full stop ("QSB-1614U.present = 0")
// applies to that driver only and wins over the plain key.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boards/SimSignal.h"

namespace simboard {

enum class TextMode { Normal, Empty, Fail, Null };

struct ControlSettings {
  bool present = true;
  bool presenceUndefined = false;
  bool power = true;
  bool powerUndefined = false;
  bool noSynthesizer = false;
  bool emptyFrequencies = false;
  std::optional<double> maxFrequency;
  double transferMs = 0.0;
  bool triggerNever = false;
  std::set<std::string> failures;
  // Faults that start at a block: the unplug, the end of blocks and failing
  // calls ("getdata", "wait").
  std::optional<std::uint64_t> unplugAt;
  std::optional<std::uint64_t> triggerNeverAt;
  std::map<std::string, std::uint64_t> failAt;
  bool triggerFired = false;
  std::optional<std::uint32_t> getDataError;
  std::optional<std::uint64_t> shortBlock;
  bool pattern = false;
  std::uint32_t ring = 0;  // 0: no block is ever lost
  double externalClock = 0.0;
  double pinnedRate = 0.0;  // 0: Init sets the nearest rate the board has
  std::optional<unsigned> channels;  // fewer channels than the board has
  TextMode texts = TextMode::Normal;
  bool serialFails = false;
  std::optional<std::uint32_t> serial;
  double timeScale = 1.0;
  std::string callLog;
  std::optional<std::uint64_t> seed;
  // Channel -1 stands for every channel; its values are applied first.
  std::map<int, std::map<std::string, double>> signal;
  std::map<std::uint32_t, std::uint32_t> lines;  // digital inputs by register
  bool loopback = false;
  std::uint32_t debugFloodKinds = 0;
  double debugFloodRate = 0.0;  // messages a second of each kind

  bool Fails(std::string_view call) const { return failures.count(std::string(call)) != 0; }
  // Whether `call` fails for block `block` (a failure from a block on, or one
  // that always fails).
  bool FailsAt(std::string_view call, std::uint64_t block) const {
    const auto at = failAt.find(std::string(call));
    return Fails(call) || (at != failAt.end() && block >= at->second);
  }
  // The profile's signal with the file's changes.
  std::vector<ChannelSignal> ApplySignal(std::vector<ChannelSignal> base) const;
};

// Parses the text for the driver `driverName`; lines that cannot be used are
// described in `warnings` (when given) and otherwise ignored.
ControlSettings ParseControl(std::string_view text, std::string_view driverName,
                             std::vector<std::string>* warnings = nullptr);

// Reads the file named by QOR_SIMBOARD_CONTROL; no variable or no file gives
// the defaults.
ControlSettings LoadControl(std::string_view driverName);

}  // namespace simboard
