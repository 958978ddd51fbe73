#pragma once

#include <QString>
#include <string>
#include <string_view>

// The program's texts are UTF-8; Qt's are UTF-16. These two cross over.
namespace vcl {

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text)
{
    return text.toStdString();
}

} // namespace vcl
