/*
 * Makes the byte strings of a map export in memory, with no files on disk: escaped XML text, PNG
 * pictures through GDAL and ZIP archives through libzip. Pixels marked by drawGlyphText can go to
 * rgbaPng, which has GDAL write to a uniquely named in-memory file and then takes its bytes out.
 * zipWithFixedDates packs finished members in the order given. A GDAL or ZIP step that fails ends
 * in a thrown Error, after the GDAL file or the ZIP handle in use is released.
 */
#include "files/kmz_parts.hpp"

#include <gdal.h>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <zip.h>

#include <atomic>
#include <mutex>

#include "common/error.hpp"
#include "common/text.hpp"

namespace lks {

namespace {

// Owns the dataset handle so that it is closed on each way out of the scope, including the throws
// of gdalFail halfway through a picture.
struct DatasetCloser {
    GDALDatasetH ds;
    ~DatasetCloser() {
        if (ds) GDALClose(ds);
    }
};

// DOS date of 1980-01-01, the date of every KMZ member.
constexpr zip_uint16_t kZipEpochDate = (0 << 9) | (1 << 5) | 1;

// 3 x 5 glyphs of the legend's marks.
const char* glyph(char c) {
    // Each string holds fifteen cells, row by row from the top, three to a row, with '1' for ink.
    // The default has the same length, because drawGlyphText indexes all fifteen cells without
    // checking.
    switch (c) {
        case '0': return "111101101101111";
        case '1': return "010110010010111";
        case '2': return "111001111100111";
        case '3': return "111001111001111";
        case '4': return "101101111001001";
        case '5': return "111100111001111";
        case '6': return "111100111101111";
        case '7': return "111001001010010";
        case '8': return "111101111101111";
        case '9': return "111101111001111";
        case '-': return "000000111000000";
        case '+': return "000010111010000";
        case '>': return "100010001010100";
        case '<': return "001010100010001";
        case '=': return "000111000111000";
        case 'd': return "001001111101111";
        case 'x': return "000101010101000";
        case 'B': return "110101110101110";
        case 'M': return "101111101101101";
        case 'b': return "100100111101111";
        case 'i': return "010000010010010";
        case 't': return "010111010010011";
        case 's': return "011100010001110";
        case '/': return "001001010100100";
        default: return "000000000000000";
    }
}

}  // namespace

void gdalInit() {
    // Threads that arrive during the first call wait for the registration to finish, so a driver
    // looked up after gdalInit is there.
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

std::string gdalMemName(const char* ext) {
    // In-memory names are shared by the whole process, so the atomic counter keeps pictures made
    // in parallel threads from overwriting each other.
    static std::atomic<unsigned long> counter{0};
    return "/vsimem/lks-file-" + std::to_string(counter.fetch_add(1)) + ext;
}

[[noreturn]] void gdalFail(const std::string& what) {
    // GDAL keeps the last message per thread, so this must run on the thread whose call failed. An
    // empty message leaves `what` alone, without the colon.
    const char* msg = CPLGetLastErrorMsg();
    throw Error(what + (msg && *msg ? std::string(": ") + msg : std::string()));
}

// Takes the bytes of an in-memory GDAL file and removes it with its sidecars.
std::string takeGdalMemFile(const std::string& name) {
    vsi_l_offset length = 0;
    // FALSE leaves the buffer with GDAL, so the bytes are copied before the unlink below frees it.
    // A name that does not exist gives null and thus an empty string.
    GByte* data = VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
    std::string bytes;
    if (data) bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    VSIUnlink(name.c_str());
    VSIUnlink((name + ".aux.xml").c_str());
    return bytes;
}

std::string xmlText(std::string_view s) {
    // XML 1.0 takes valid UTF-8 and, below the blank, only tab, LF and CR.
    std::string o;
    // Bytes of multi-byte characters pass unchanged. The cast to unsigned below matters: as a
    // signed char they would be negative and be replaced as control characters.
    for (char c : validUtf8(s)) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            case '\r': o += "&#13;"; break;  // kept: a reader turns a bare CR into LF
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') o += "\xEF\xBF\xBD";
                else o += c;
        }
    }
    return o;
}

// RGBA bands → PNG through GDAL's PNG driver.
std::string rgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // Drivers must be registered before they are looked up by name, and this makes the function
    // usable without an earlier gdalInit.
    gdalInit();
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDriverH png = GDALGetDriverByName("PNG");
    if (!mem || !png) throw Error("GDAL: нет драйвера MEM или PNG");
    DatasetCloser src{GDALCreate(mem, "", width, height, 4, GDT_Byte, nullptr)};
    if (!src.ds) gdalFail("GDAL: не удается создать изображение");
    for (int band = 0; band < 4; ++band) {
        GDALRasterBandH b = GDALGetRasterBand(src.ds, band + 1);
        // The bands are interleaved, so each starts at its own offset and steps 4 bytes a pixel
        // and 4 * width a row. With width 10, band 1 of the pixel x = 2, y = 1 is at byte 1 + 40 +
        // 8 = 49. GF_Write only reads the buffer, which is why the const_cast does no harm.
        if (GDALRasterIO(b, GF_Write, 0, 0, width, height, const_cast<std::uint8_t*>(rgba.data()) + band, width, height,
                         GDT_Byte, 4, 4 * width) != CE_None)
            gdalFail("GDAL: ошибка записи изображения");
    }
    const std::string name = gdalMemName(".png");
    // Clears older errors, so that the check after GDALClose sees only those of this PNG.
    CPLErrorReset();
    GDALDatasetH out = GDALCreateCopy(png, name.c_str(), src.ds, FALSE, nullptr, nullptr, nullptr);
    if (!out) {
        takeGdalMemFile(name);
        gdalFail("GDAL: не удается записать PNG");
    }
    // Closing flushes what is still unwritten, so the bytes may be taken only afterwards. An error
    // during the flush shows up only in GDAL's last error type.
    GDALClose(out);
    if (CPLGetLastErrorType() >= CE_Failure) {
        takeGdalMemFile(name);
        gdalFail("GDAL: не удается записать PNG");
    }
    return takeGdalMemFile(name);
}

void drawGlyphText(std::vector<std::uint8_t>& rgba, int width, int height, int x0, int y0, const std::string& text,
                   int scale) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char* g = glyph(text[k]);
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx) {
                // A character takes 4 * scale pixels: three columns and a blank one. With x0 = 10
                // and scale 2, the second character starts at x = 18 and its last column covers 22
                // and 23.
                if (g[gy * 3 + gx] != '1') continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int x = x0 + static_cast<int>(k) * 4 * scale + gx * scale + sx;
                        const int y = y0 + gy * scale + sy;
                        // Text over the edge is clipped pixel by pixel, so negative origins are
                        // allowed too.
                        if (x < 0 || y < 0 || x >= width || y >= height) continue;
                        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                        p[0] = p[1] = p[2] = 0;
                        p[3] = 255;
                    }
            }
    }
}

std::string zipWithFixedDates(const std::vector<ZipMember>& members) {
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!archive) throw Error("ZIP: не удается создать архив KMZ");
    // The archive takes over one reference and drops it on close. This second one keeps the buffer
    // alive for reading the finished bytes.
    zip_source_keep(archive);
    zip_t* za = zip_open_from_source(archive, ZIP_TRUNCATE, &zerr);
    if (!za) {
        zip_source_free(archive);
        throw Error("ZIP: не удается создать архив KMZ");
    }
    auto add = [&](const char* name, std::string_view bytes) {
        // The 0 means the bytes are neither copied nor freed by libzip: they are read in
        // zip_close, so the members' data must live until then.
        zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t idx = s ? zip_file_add(za, name, s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0 || zip_file_set_dostime(za, static_cast<zip_uint64_t>(idx), 0, kZipEpochDate, 0) != 0) {
            // After a successful add the source belongs to the archive, so it is freed here only
            // when the add itself failed.
            if (s && idx < 0) zip_source_free(s);
            zip_discard(za);
            zip_source_free(archive);
            throw Error(std::string("ZIP: не удается добавить ") + name);
        }
    };
    for (const ZipMember& m : members) add(m.name.c_str(), m.bytes);
    // Compression and writing happen here, not in add. On failure the handle stays open and still
    // has to be discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(archive);
        throw Error("ZIP: ошибка записи архива KMZ");
    }
    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(archive, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(archive) == 0) {
        bytes.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = zip_source_read(archive, bytes.data(), st.size);
        zip_source_close(archive);
        // A short read is treated like a failed stat or open: empty bytes lead to the one error
        // below.
        if (got != static_cast<zip_int64_t>(st.size)) bytes.clear();
    }
    zip_source_free(archive);
    if (bytes.empty()) throw Error("ZIP: ошибка чтения архива KMZ");
    return bytes;
}

}  // namespace lks
