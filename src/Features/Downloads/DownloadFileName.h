#pragma once

#include <string>
#include <string_view>

/// Names for downloaded files that stay inside the folder they are put in, whatever a site suggests.
namespace Harnwick::DownloadFileName {

/// The longest name that Linux file systems take.
inline constexpr std::size_t mostBytes = 255;

/// `text` in valid UTF-8, without control or format characters (direction marks among them) and without the spaces
/// around it.
std::string printable(std::string_view text);

/// The last part of `suggested`, as one harmless file name: no folders, no control characters, valid UTF-8,
/// short enough for a number to be added. "download" when nothing usable is left.
std::string base(std::string_view suggested);

/// `base` with "-n" before its last extension: "report.pdf" becomes "report-2.pdf", "archive.tar.gz"
/// "archive.tar-2.gz" and ".bashrc" ".bashrc-2".
std::string numbered(std::string_view base, unsigned number);

} // namespace Harnwick::DownloadFileName
