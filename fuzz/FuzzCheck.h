#pragma once

#include <string_view>

namespace com::corvanta::upload::fuzz {

// The failure path shared by the fuzz targets: a property that does not hold is
// reported on standard error with the texts that broke it, then the process aborts, so
// that libFuzzer keeps the input as a crash artifact and the run fails. Safe to call
// from any thread.
//
// Returns when ok is true. Otherwise writes what, the expected and the actual text
// (bytes outside printable ASCII as \xNN) to standard error and aborts; never fails
// in any other way.
void checkThat(bool ok, std::string_view what, std::string_view expected = {},
               std::string_view actual = {});

}  // namespace com::corvanta::upload::fuzz
