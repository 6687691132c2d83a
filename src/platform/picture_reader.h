#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Reads a picture the user picked from anywhere on the disk without letting a
// hostile file take the memory: only an ordinary file of at most kMaxFileBytes
// is read, a picture that claims more than kMaxPixels is refused before it is
// decoded, a larger side than maxSide is read scaled down, and the decoder
// may not allocate more than kAllocationLimitMb.
namespace PictureReader {

inline constexpr qint64 kMaxFileBytes = 30 * 1024 * 1024;
inline constexpr qint64 kMaxPixels = 50'000'000;
inline constexpr int kAllocationLimitMb = 256;

std::optional<QImage> read(const QString &path, int maxSide);

} // namespace PictureReader
