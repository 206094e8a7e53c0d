#pragma once

#include <cstddef>
#include <string>

namespace com::corvanta::upload::standin {

// Lower-case hexadecimal text of `bytes` bytes from OpenSSL's cryptographic random
// generator: upload ids and the signatures of part URLs, which a client must not be
// able to guess. Safe to call from any thread. Fails with std::runtime_error when
// the generator cannot deliver.
std::string randomHex(std::size_t bytes);

}  // namespace com::corvanta::upload::standin
