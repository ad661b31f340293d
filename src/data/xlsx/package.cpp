#include "data/xlsx/package.h"

#include "utils/paths.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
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
    case ErrorKind::not_worksheet: return "工作簿的当前工作表不是普通表格：" + p;
    }
    return "Excel 工作簿无法读取：" + p;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

const unsigned char OLE2_MAGIC[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// New parts are deflated at this level; copies keep their own compression.
constexpr zip_uint32_t NEW_PART_LEVEL = 6;

[[noreturn]] void fail_io(const char* what, const fs::path& p)
{
    throw fs::filesystem_error(what, p, std::error_code(errno ? errno : EIO, std::generic_category()));
}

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
        names_.emplace_back(st.name);
        by_lower_name_.emplace(lower(st.name), static_cast<std::size_t>(i));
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
    auto it = by_lower_name_.find(lower(name));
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

void write_package(const fs::path& path, PackageReader* source, const std::vector<OutPart>& parts)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (buffer == nullptr) {
        zip_error_fini(&zerr);
        throw std::bad_alloc();
    }
    zip_source_keep(buffer);
    struct BufferGuard {
        zip_source_t* s;
        ~BufferGuard() { zip_source_free(s); }
    } buffer_guard{buffer};

    zip_t* out = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    zip_error_fini(&zerr);
    if (out == nullptr) {
        throw std::bad_alloc();
    }
    auto abandon = [&](const std::string& why) {
        zip_discard(out);
        fail(ErrorKind::damaged, source != nullptr ? source->path() : path, why);
    };
    for (const OutPart& part : parts) {
        zip_source_t* src = nullptr;
        zip_int32_t method = ZIP_CM_DEFLATE;
        zip_uint32_t level = NEW_PART_LEVEL;
        if (part.source_index && source != nullptr) {
            src = zip_source_zip(out, source->archive(), *part.source_index, 0, 0, -1);
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(source->archive(), *part.source_index, 0, &st) == 0 &&
                (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE) {
                method = ZIP_CM_STORE;
            }
            level = 0;
        } else {
            src = zip_source_buffer(out, part.content.data(), part.content.size(), 0);
        }
        if (src == nullptr) {
            abandon(part.name + ": " + zip_strerror(out));
        }
        const zip_int64_t idx = zip_file_add(out, part.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            abandon(part.name + ": " + zip_strerror(out));
        }
        zip_set_file_compression(out, static_cast<zip_uint64_t>(idx), method, level);
    }
    if (zip_close(out) != 0) {
        abandon(std::string("zip: ") + zip_strerror(out));
    }

    std::string bytes;
    if (zip_source_open(buffer) != 0) {
        throw std::bad_alloc();
    }
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    bytes.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
    const zip_int64_t got = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (got != size) {
        throw std::bad_alloc();
    }

    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        fail_io("cannot open for writing", path);
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file) {
        fail_io("cannot write", path);
    }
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
