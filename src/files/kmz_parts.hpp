// Pieces shared by the KML/KMZ and raster files: GDAL in-memory files, XML
// text, small RGBA pictures written as PNG without a painter, and ZIP
// archives whose members carry a fixed date so that equal inputs give equal
// bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lks {

// GDAL's drivers, registered once per process.
void gdalInit();
// A new name under /vsimem/ with the extension `ext` (".png").
std::string gdalMemName(const char* ext);
// Throws lks::Error: `what` and GDAL's last message.
[[noreturn]] void gdalFail(const std::string& what);
// Takes the bytes of an in-memory GDAL file and removes it with its sidecars.
std::string takeGdalMemFile(const std::string& name);

// Text for XML content and attributes: & < > " escaped, invalid UTF-8 and
// control characters other than tab and line ends replaced by U+FFFD.
std::string xmlText(std::string_view s);

// RGBA rows (width * height * 4 bytes, top row first) → PNG through GDAL.
std::string rgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba);
// Black text in a 3 x 5 pixel font, each pixel `scale` wide: digits and
// - + < > = / d x B M b i t s (any other character is a blank).
void drawGlyphText(std::vector<std::uint8_t>& rgba, int width, int height, int x0, int y0, const std::string& text,
                   int scale);

struct ZipMember {
    std::string name;
    std::string_view bytes;
};
// A ZIP of the members in this order (KMZ: doc.kml first), each compressed
// and dated 1980-01-01 00:00, the earliest ZIP date.
std::string zipWithFixedDates(const std::vector<ZipMember>& members);

}  // namespace lks
