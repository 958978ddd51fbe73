#pragma once

#include <string_view>

namespace vcl {

// Writes one line about a failure of the program's own to standard error, prefixed with the
// program's name.
void ReportError(std::string_view message);

} // namespace vcl
