/*
 * Looks up a built-in Qt resource by path and returns its bytes, decompressing them when needed; a
 * missing resource gives an empty array.
 */
#include "vcl/Resource.h"

#include "vcl/Text.h"

#include <QResource>

namespace vcl {

QByteArray LoadResource(std::string_view path)
{
    const QResource r(ToQString(path));
    if (!r.isValid()) {
        return {};
    }
    // Compressed data cannot be wrapped where it lies, so uncompressedData makes a new,
    // decompressed copy.
    if (r.compressionAlgorithm() != QResource::NoCompression) {
        return r.uncompressedData();
    }
    return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()),
                                   static_cast<qsizetype>(r.size()));
}

} // namespace vcl
