#pragma once

#include "vcl/Expected.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken promise of a reader is a finding, like a crash: print it and abort so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__,           \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Every error names its problem in a line of its own.
inline void CheckError(const vcl::PictureError& error)
{
    FUZZ_CHECK(!error.message.empty());
    FUZZ_CHECK(error.message.find('\n') == std::string::npos);
}

} // namespace fuzz
