#pragma once

#include <QByteArray>
#include <string_view>

namespace vcl {

// The bytes of a file built into the program (a Qt resource path such as ":/wall.jpg"); empty when
// there is no such file. Uncompressed resources are not copied: they live in the program image.
QByteArray LoadResource(std::string_view path);

} // namespace vcl
