/*
 * Writes a failure message to standard error as one line, prefixed with the application's name.
 */
#include "vcl/ReportError.h"

#include "vcl/Text.h"

#include <QCoreApplication>
#include <cstdio>

namespace vcl {

void ReportError(std::string_view message)
{
    // fputs adds no newline, so one is appended here before the line is converted to the local
    // 8-bit encoding.
    const QByteArray line = (QCoreApplication::applicationName() + QStringLiteral(": ") +
                             ToQString(message) + QLatin1Char('\n'))
                                .toLocal8Bit();
    std::fputs(line.constData(), stderr);
}

} // namespace vcl
