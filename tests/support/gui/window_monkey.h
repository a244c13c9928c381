// A seeded random user of the window, for the long run that is not part of
// CI (scripts/window_monkey.sh): each step does one thing a user could do to
// a shown, enabled control of the active modal dialog, of an open popup menu
// or of one of the shown windows, and prints one line saying what it did, so
// that a failure is replayed by its seed and step count. File dialogs are
// answered with paths under the home folder given, or cancelled; nothing
// that quits the program or closes the main window is done, and the
// Documentation entry (which opens a web browser) is left alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kolvo::gui_test {

struct MonkeyOptions {
  std::uint64_t seed = 1;
  std::size_t steps = 300;
  // Where file dialogs are answered; nothing outside it is chosen.
  std::filesystem::path home;
  // The event loop's turn between two steps, and a longer one every
  // `rest_every` steps so that the server's answers land.
  std::chrono::milliseconds pause{15};
  std::size_t rest_every = 20;
  std::chrono::milliseconds rest{250};
  // A modal dialog still the active one after this many steps is rejected;
  // one still shown `modal_limit` after it first showed is a fault.
  std::size_t modal_patience = 30;
  std::chrono::seconds modal_limit{300};
  // No step for this long: the event loop hangs; the process is ended with
  // the last step printed.
  std::chrono::seconds hang_limit{90};
  // The program's state in a line (the design held, its revision, ...),
  // printed before a step whenever it changed; none: not printed.
  std::function<std::string()> state;
};

struct MonkeyRun {
  std::size_t steps_done = 0;
  // Each a sentence with the step it was seen at; the run stops at the first.
  std::vector<std::string> faults;
};

// Runs the steps from the event loop, each from a timer of its own, so that
// a step that opens a modal dialog finds the next steps running inside that
// dialog's loop. After the last step every dialog and popup still open is
// closed (a dialog that will not close is a fault). Checked after every
// step: the main window still exists and is shown, and no modal dialog
// outstays its rejection.
MonkeyRun run_window_monkey(const MonkeyOptions& options);

}  // namespace kolvo::gui_test
