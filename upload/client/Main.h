#pragma once

#include <string>
#include <vector>

namespace com::corvanta::upload::client {

// The run of the uploader, from the command line to the exit status.
//
// Every path is checked for existence before anything is sent; then one Uploader
// carries the files to the service, one after the other, in command-line order.
// Runs on the main thread only.
class Main {
 public:
  Main() = delete;

  // Uploads the files named by `args` (the program name not included) and returns the
  // exit status: 0 when every file was uploaded (or no argument was given), -1 when
  // a path does not exist (nothing is sent then), 1 when a file was abandoned on the
  // way (the later files are still uploaded). A failure that ends the run (the service
  // cannot be reached, a file cannot be read, ...) leaves as an exception; the entry
  // point reports it and ends with status 1.
  static int main(const std::vector<std::string>& args);
};

}  // namespace com::corvanta::upload::client
