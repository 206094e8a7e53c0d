#include "upload/client/Main.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "upload/client/CommandLinePath.h"
#include "upload/client/ServiceEndpoint.h"
#include "upload/client/Uploader.h"

namespace com::corvanta::upload::client {

int Main::main(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "No files provided\n" << std::flush;
    return 0;
  }

  std::vector<std::filesystem::path> paths;
  paths.reserve(args.size());
  for (const auto& arg : args) {
    auto path = command_line_path::fromArgument(arg);
    if (!command_line_path::exists(path)) {
      std::cerr << "File does not exist: " << command_line_path::absoluteText(path) << "\n"
                << std::flush;
      return -1;
    }
    paths.push_back(std::move(path));
  }

  Uploader uploader(ServiceEndpoint::builtIn());
  // A file that could not be sent does not stop the run, but it does make the run
  // fail: scripts that remove a file once the uploader succeeded must not lose it.
  bool everyFileUploaded = true;
  for (const auto& path : paths) {
    if (!uploader.upload(path)) everyFileUploaded = false;
  }
  return everyFileUploaded ? 0 : 1;
}

}  // namespace com::corvanta::upload::client
