#pragma once

// Internal: the zip package under a workbook, with the bounds for untrusted
// files. Not part of the layer's interface.

#include "data/xlsx/workbook.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace nivora::xlsx::detail {

[[noreturn]] void fail(ErrorKind kind, const fs::path& path, const std::string& detail = {});

// A package opened from a file held in memory. Reads count the bytes actually
// inflated against the limits.
class PackageReader {
public:
    PackageReader(const fs::path& path, const Limits& limits);
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    const fs::path& path() const { return path_; }
    const Limits& limits() const { return limits_; }
    zip* archive() const { return za_.get(); }

    // Entry names in archive order; backslashes between folders read as "/".
    const std::vector<std::string>& names() const { return names_; }
    // Index of a part by name ("xl/workbook.xml"); part names compare
    // without letter case, as OPC says.
    std::optional<std::size_t> find(std::string_view name) const;

    // The whole part, bounded by `cap` bytes (at most the part limit).
    std::string read(std::size_t index, std::uint64_t cap);
    // Feeds the part in chunks; the sink returns false to stop early.
    void stream(std::size_t index, const std::function<bool(const char*, std::size_t)>& sink);

    [[noreturn]] void fail(ErrorKind kind, const std::string& detail = {}) const;

    // The entry's stored bytes, still compressed, appended to `out`.
    struct RawEntry {
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressed_size = 0;
        std::uint64_t size = 0;
        std::int64_t mtime = 0;
    };
    RawEntry append_raw(std::size_t index, std::string& out) const;

private:
    fs::path path_;
    Limits limits_;
    std::string bytes_;
    struct Discard {
        void operator()(zip* za) const;
    };
    // Owned from the moment it opens, so a constructor that fails on a bad
    // entry does not leak it.
    std::unique_ptr<zip, Discard> za_;
    std::vector<std::string> names_;
    std::map<std::string, std::size_t> by_lower_name_;
    std::uint64_t inflated_ = 0;
};

// A raw deflate stream made in pieces (see deflate_piece).
struct Deflated {
    std::vector<std::string_view> pieces;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Raw deflate of `data` appended to `out`. With `last` false the output ends
// on a full flush (byte-aligned, no references back), so that pieces made on
// their own chain into one valid stream that ends with a `last` piece.
void deflate_piece(std::string_view data, bool last, std::string& out);
std::uint32_t crc32_of(std::string_view data, std::uint32_t crc = 0);
// The CRC of a followed by b, from their CRCs and b's length.
std::uint32_t crc32_join(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b);

// One part of the package being written: a copy of an entry of the source
// package, new content, or content already deflated.
struct OutPart {
    std::string name;
    std::optional<std::size_t> source_index;  // copy from the source, still compressed
    std::string_view content;                 // otherwise this content (alive during the write)
    const Deflated* deflated = nullptr;       // or this stream
};

// Builds the package in `scratch` (whose capacity is kept for the next save)
// and writes it to exactly `path`. Write failures raise filesystem_error.
void write_package(const fs::path& path, PackageReader* source, const std::vector<OutPart>& parts,
                   std::string& scratch);

// "xl/worksheets/sheet1.xml" from a base folder and a relationship target
// (relative with ./ and ../, or absolute from the package root).
std::string resolve_target(std::string_view base_dir, std::string_view target);
std::string dir_of(std::string_view part);
// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string rels_name_for(std::string_view part);

}  // namespace nivora::xlsx::detail
