// The program entry: the log first, then the command line and one mode.
#include <csignal>
#include <string>
#include <vector>

#include "app/embed/embedded_server.h"
#include "app/entry.h"
#include "app/gui.h"
#include "app/logging.h"
#include "app/memory.h"
#include "client/client.h"

int main(int argc, char** argv) {
  // A reader that goes away (`kolvo --help | head -1`) must not end the
  // program: writes to a closed pipe fail instead, and are ignored.
  std::signal(SIGPIPE, SIG_IGN);
  kolvo::app::tune_allocator();  // before any thread starts
  kolvo::app::install_logging(kolvo::app::user_dir());
  kolvo::client::init_http_client();  // before any thread starts
  kolvo::app::install_program_services();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = 0;
  {
    const kolvo::app::MemoryTrim trim;
    status = kolvo::app::run_entry(args, argc > 0 ? std::optional<std::string>(argv[0]) : std::nullopt);
  }
  return kolvo::app::finish_program(status, kolvo::app::exit_join_limit());
}
