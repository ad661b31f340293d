#include "data/xlsx/package.h"
#include "utils/text.h"

#include "utils/paths.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

namespace nivora::xlsx::detail {

namespace {

std::string message_for(ErrorKind kind, const std::string& p)
{
    switch (kind) {
    case ErrorKind::not_found: return "无法打开文件：" + p;
    case ErrorKind::not_xlsx: return "文件不是有效的 Excel 工作簿（.xlsx）：" + p;
    case ErrorKind::legacy_or_encrypted: return "这是旧版 .xls 文件或加密的工作簿，请在 Excel 中另存为 .xlsx：" + p;
    case ErrorKind::too_large: return "文件过大或已损坏：" + p;
    case ErrorKind::encrypted: return "工作簿中有加密的内容，无法读取：" + p;
    case ErrorKind::unsupported: return "工作簿使用了不支持的压缩方式，请在 Excel 中重新保存：" + p;
    case ErrorKind::damaged: return "Excel 工作簿已损坏，无法读取：" + p;
    case ErrorKind::not_worksheet:
        return "工作簿里没有可读的普通表格（只有图表）。请在 Excel 中把数据放到普通工作表里，保存后再试：" + p;
    case ErrorKind::password_protected:
        return "这个工作簿是加密保存的，程序读不了。请用 Excel 打开它，点「文件 → 信息 → 保护工作簿 → "
               "用密码进行加密」，清空密码后保存；没有密码可清时，把表格内容复制到新建的工作簿，另存为 .xlsx "
               "再试：" +
               p;
    case ErrorKind::binary_workbook:
        return "这是二进制格式的工作簿（.xlsb），只是名字叫 .xlsx。请用 Excel 打开它，「另存为」选「Excel 工作簿 "
               "(*.xlsx)」，再用新文件：" +
               p;
    case ErrorKind::sheet_missing:
        return "工作簿不完整，找不到表格的内容。请用 Excel 打开它（提示修复时选「是」），另存为新的 .xlsx "
               "文件后再试：" +
               p;
    case ErrorKind::sheet_full:
        return "表格已用到最后一行（第 1048576 行），无法再添加。请在 Excel 中选中数据下面不用的空行（可按 "
               "Ctrl+Shift+↓ 选到底），右键「删除」，保存并关闭后再试：" +
               p;
    }
    return "Excel 工作簿无法读取：" + p;
}

const unsigned char OLE2_MAGIC[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

void fail(ErrorKind kind, const fs::path& path, const std::string& detail)
{
    throw XlsxError(kind, message_for(kind, utils::path_text(path)), detail);
}

PackageReader::PackageReader(const fs::path& path, const Limits& limits) : path_(path), limits_(limits)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        fail(ErrorKind::not_found, ec.message());
    }
    if (size > limits_.max_file_bytes) {
        fail(ErrorKind::too_large, "file size " + std::to_string(size));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(ErrorKind::not_found, "cannot open");
    }
    bytes_.resize(static_cast<std::size_t>(size));
    in.read(bytes_.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uint64_t>(in.gcount()) != size) {
        fail(ErrorKind::not_found, "short read");
    }
    if (bytes_.size() >= 8 && std::memcmp(bytes_.data(), OLE2_MAGIC, 8) == 0) {
        // An encrypted workbook is an OLE2 file whose directory names the
        // stream "EncryptedPackage" (UTF-16); anything else is an old .xls.
        static const std::string ENCRYPTED_STREAM = [] {
            std::string name;
            for (char c : std::string_view("EncryptedPackage")) {
                name += c;
                name += '\0';
            }
            return name;
        }();
        if (bytes_.find(ENCRYPTED_STREAM) != std::string::npos) {
            fail(ErrorKind::password_protected, "OLE2 file with an EncryptedPackage");
        }
        fail(ErrorKind::legacy_or_encrypted, "OLE2 compound file");
    }

    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &zerr);
    if (src == nullptr) {
        zip_error_fini(&zerr);
        fail(ErrorKind::not_xlsx, "zip source");
    }
    za_.reset(zip_open_from_source(src, ZIP_RDONLY, &zerr));
    if (za_ == nullptr) {
        std::string why = zip_error_strerror(&zerr);
        zip_source_free(src);
        zip_error_fini(&zerr);
        fail(ErrorKind::not_xlsx, why);
    }
    zip_error_fini(&zerr);

    const zip_int64_t n = zip_get_num_entries(za_.get(), 0);
    if (n < 0 || static_cast<std::uint64_t>(n) > limits_.max_entries) {
        fail(ErrorKind::too_large, std::to_string(n) + " entries");
    }
    names_.reserve(static_cast<std::size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za_.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
            fail(ErrorKind::damaged, "entry " + std::to_string(i));
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            fail(ErrorKind::encrypted, st.name);
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
            fail(ErrorKind::unsupported, st.name);
        }
        // Some Windows exporters separate folders with backslashes; Excel
        // reads those names as if they were slashes, and so do we.
        std::string name = st.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        by_lower_name_.emplace(utils::ascii_lower(name), static_cast<std::size_t>(i));
        names_.push_back(std::move(name));
    }
}

void PackageReader::Discard::operator()(zip* za) const { zip_discard(za); }

PackageReader::~PackageReader() = default;

void PackageReader::fail(ErrorKind kind, const std::string& detail) const { detail::fail(kind, path_, detail); }

std::optional<std::size_t> PackageReader::find(std::string_view name) const
{
    while (!name.empty() && name.front() == '/') {
        name.remove_prefix(1);
    }
    auto it = by_lower_name_.find(utils::ascii_lower(name));
    if (it == by_lower_name_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void PackageReader::stream(std::size_t index, const std::function<bool(const char*, std::size_t)>& sink)
{
    const std::string& name = names_.at(index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_.get(), index, 0, &st) != 0) {
        fail(ErrorKind::damaged, name);
    }
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limits_.max_part_bytes) {
        fail(ErrorKind::too_large, name + " declares " + std::to_string(st.size) + " bytes");
    }
    zip_file_t* f = zip_fopen_index(za_.get(), index, 0);
    if (f == nullptr) {
        fail(ErrorKind::damaged, name + ": " + zip_strerror(za_.get()));
    }
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{f};
    std::vector<char> buf(1 << 16);
    std::uint64_t part = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(f, buf.data(), buf.size());
        if (got < 0) {
            fail(ErrorKind::damaged, name + ": " + zip_error_strerror(zip_file_get_error(f)));
        }
        if (got == 0) {
            return;
        }
        part += static_cast<std::uint64_t>(got);
        inflated_ += static_cast<std::uint64_t>(got);
        // The declared size is not to be trusted: count what really comes out.
        if (part > limits_.max_part_bytes || inflated_ > limits_.max_total_bytes) {
            fail(ErrorKind::too_large, name + " inflates past the limit");
        }
        if (!sink(buf.data(), static_cast<std::size_t>(got))) {
            return;
        }
    }
}

std::string PackageReader::read(std::size_t index, std::uint64_t cap)
{
    cap = std::min(cap, limits_.max_part_bytes);
    const std::string& name = names_.at(index);
    zip_stat_t st;
    zip_stat_init(&st);
    std::string out;
    if (zip_stat_index(za_.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > cap) {
            fail(ErrorKind::too_large, name + " declares " + std::to_string(st.size) + " bytes");
        }
        out.reserve(static_cast<std::size_t>(st.size));
    }
    stream(index, [&](const char* data, std::size_t n) {
        if (out.size() + n > cap) {
            fail(ErrorKind::too_large, name + " inflates past the limit");
        }
        out.append(data, n);
        return true;
    });
    return out;
}

PackageReader::RawEntry PackageReader::append_raw(std::size_t index, std::string& out) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    const std::string& name = names_.at(index);
    if (zip_stat_index(za_.get(), index, 0, &st) != 0) {
        fail(ErrorKind::damaged, name);
    }
    RawEntry raw;
    raw.method = static_cast<std::uint16_t>(st.comp_method);
    raw.crc = st.crc;
    raw.compressed_size = st.comp_size;
    raw.size = st.size;
    raw.mtime = static_cast<std::int64_t>(st.mtime);
    zip_file_t* f = zip_fopen_index(za_.get(), index, ZIP_FL_COMPRESSED);
    if (f == nullptr) {
        fail(ErrorKind::damaged, name + ": " + zip_strerror(za_.get()));
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(st.comp_size));
    const zip_int64_t got = zip_fread(f, out.data() + start, st.comp_size);
    zip_fclose(f);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.comp_size) {
        out.resize(start);
        fail(ErrorKind::damaged, name + ": short raw read");
    }
    return raw;
}

namespace {

// A minimal zip writer: local headers with sizes (no data descriptors), a
// central directory, no zip64 (the bounds keep every size far below 4 GB).
void put16(std::string& b, std::uint32_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void set32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// MS-DOS date and time, in UTC (portable, and readers do not care).
std::pair<std::uint16_t, std::uint16_t> dos_time(std::int64_t unix_seconds)
{
    using namespace std::chrono;
    const sys_seconds t{seconds{unix_seconds}};
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    int y = static_cast<int>(ymd.year());
    if (y < 1980) {
        return {0, (1 << 5) | 1};
    }
    const auto time = static_cast<std::uint16_t>((hms.hours().count() << 11) | (hms.minutes().count() << 5) |
                                                 (hms.seconds().count() / 2));
    const auto date = static_cast<std::uint16_t>(((y - 1980) << 9) | (static_cast<unsigned>(ymd.month()) << 5) |
                                                 static_cast<unsigned>(ymd.day()));
    return {time, date};
}

struct CentralEntry {
    std::string name;
    std::uint16_t method;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t crc;
    std::uint32_t compressed;
    std::uint32_t size;
    std::uint32_t offset;
};

bool is_ascii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Writes a local header; returns where its crc field starts.
std::size_t local_header(std::string& b, const CentralEntry& e)
{
    put32(b, 0x04034b50);
    put16(b, 20);
    put16(b, is_ascii(e.name) ? 0 : 0x0800);  // bit 11: the name is UTF-8
    put16(b, e.method);
    put16(b, e.time);
    put16(b, e.date);
    const std::size_t crc_at = b.size();
    put32(b, e.crc);
    put32(b, e.compressed);
    put32(b, e.size);
    put16(b, static_cast<std::uint32_t>(e.name.size()));
    put16(b, 0);
    b += e.name;
    return crc_at;
}

struct Deflater {
    z_stream z{};
    Deflater()
    {
        // Raw deflate (no zlib header), as zip wants it, at zlib's default level.
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Deflater() { deflateEnd(&z); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

[[noreturn]] void fail_io(const char* what, const fs::path& p)
{
    throw fs::filesystem_error(what, p, std::error_code(errno ? errno : EIO, std::generic_category()));
}

}  // namespace

void deflate_piece(std::string_view data, bool last, std::string& out)
{
    thread_local Deflater d;
    z_stream& z = d.z;
    deflateReset(&z);
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::size_t used = start;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = static_cast<uInt>(out.size() - used);
        const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        used = out.size() - z.avail_out;
        if (rc == Z_STREAM_END || (!last && rc == Z_OK && z.avail_out != 0)) {
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw std::bad_alloc();
        }
        out.resize(out.size() + (1 << 16));
    }
    out.resize(used);
}

std::uint32_t crc32_of(std::string_view data, std::uint32_t crc)
{
    return static_cast<std::uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
}

std::uint32_t crc32_join(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b)
{
    return static_cast<std::uint32_t>(crc32_combine(crc_a, crc_b, static_cast<z_off_t>(size_b)));
}

void write_package(const fs::path& path, PackageReader* source, const std::vector<OutPart>& parts, std::string& scratch)
{
    std::string& b = scratch;
    b.clear();
    std::vector<CentralEntry> central;
    central.reserve(parts.size());
    const auto now = dos_time(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    for (const OutPart& part : parts) {
        CentralEntry e{part.name, 0, now.first, now.second, 0, 0, 0, static_cast<std::uint32_t>(b.size())};
        if (part.source_index && source != nullptr) {
            // Header first, rewritten once the raw bytes and their fields are known.
            local_header(b, e);
            const PackageReader::RawEntry raw = source->append_raw(*part.source_index, b);
            const auto t = dos_time(raw.mtime);
            e.method = raw.method;
            e.time = t.first;
            e.date = t.second;
            e.crc = raw.crc;
            e.compressed = static_cast<std::uint32_t>(raw.compressed_size);
            e.size = static_cast<std::uint32_t>(raw.size);
            std::string header;
            local_header(header, e);
            b.replace(e.offset, header.size(), header);
        } else if (part.deflated != nullptr) {
            e.method = 8;
            e.crc = part.deflated->crc;
            e.size = static_cast<std::uint32_t>(part.deflated->size);
            const std::size_t crc_at = local_header(b, e);
            const std::size_t data_at = b.size();
            for (std::string_view piece : part.deflated->pieces) {
                b += piece;
            }
            e.compressed = static_cast<std::uint32_t>(b.size() - data_at);
            set32(b, crc_at + 4, e.compressed);
        } else {
            e.method = 8;
            e.crc = crc32_of(part.content);
            e.size = static_cast<std::uint32_t>(part.content.size());
            const std::size_t crc_at = local_header(b, e);
            const std::size_t data_at = b.size();
            deflate_piece(part.content, true, b);
            std::size_t n = b.size() - data_at;
            if (n >= part.content.size()) {
                // Nothing gained: store it.
                e.method = 0;
                b.resize(data_at);
                b += part.content;
                n = part.content.size();
                b[e.offset + 8] = 0;
                b[e.offset + 9] = 0;
            }
            e.compressed = static_cast<std::uint32_t>(n);
            set32(b, crc_at + 4, e.compressed);
        }
        central.push_back(std::move(e));
    }
    const std::size_t dir_at = b.size();
    for (const CentralEntry& e : central) {
        put32(b, 0x02014b50);
        put16(b, (3 << 8) | 20);  // made by: Unix, zip 2.0
        put16(b, 20);
        put16(b, is_ascii(e.name) ? 0 : 0x0800);
        put16(b, e.method);
        put16(b, e.time);
        put16(b, e.date);
        put32(b, e.crc);
        put32(b, e.compressed);
        put32(b, e.size);
        put16(b, static_cast<std::uint32_t>(e.name.size()));
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        put32(b, 0100644u << 16);  // a regular file, rw-r--r--
        put32(b, e.offset);
        b += e.name;
    }
    const auto dir_size = static_cast<std::uint32_t>(b.size() - dir_at);
    put32(b, 0x06054b50);
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<std::uint32_t>(central.size()));
    put16(b, static_cast<std::uint32_t>(central.size()));
    put32(b, dir_size);
    put32(b, static_cast<std::uint32_t>(dir_at));
    put16(b, 0);

    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        fail_io("cannot open for writing", path);
    }
    file.write(b.data(), static_cast<std::streamsize>(b.size()));
    file.close();
    if (!file) {
        fail_io("cannot write", path);
    }
}

std::string dir_of(std::string_view part)
{
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

std::string rels_name_for(std::string_view part)
{
    const std::string dir = dir_of(part);
    const auto slash = part.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return (dir.empty() ? std::string() : dir + "/") + "_rels/" + std::string(file) + ".rels";
}

std::string resolve_target(std::string_view base_dir, std::string_view target)
{
    std::string joined;
    if (!target.empty() && target.front() == '/') {
        joined = std::string(target);
    } else {
        joined = std::string(base_dir) + "/" + std::string(target);
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) {
        if (!out.empty()) {
            out += '/';
        }
        out += s;
    }
    return out;
}

}  // namespace nivora::xlsx::detail
