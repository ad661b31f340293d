#include "data/xlsx/xml_scan.h"

#include "utils/text.h"

#include <cstring>

namespace nivora::xlsx::detail {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool name_start_ok(char c)
{
    return !(c == '-' || c == '.' || (c >= '0' && c <= '9') || is_ws(c) || c == '=' || c == '"' || c == '\'' ||
             c == '<' || c == '>' || c == '/' || c == '&');
}

bool name_char_ok(char c)
{
    return !(is_ws(c) || c == '=' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '/' || c == '&');
}

bool char_ok(unsigned long cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool starts(const std::string& buf, std::size_t at, const char* lit)
{
    const std::size_t n = std::strlen(lit);
    return buf.size() - at >= n && buf.compare(at, n, lit) == 0;
}

}  // namespace

bool looks_utf8(const char* data, std::size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    if (size >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE) || b[0] == 0 || b[1] == 0)) {
        return false;
    }
    std::string_view head(data, std::min<std::size_t>(size, 200));
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        head.remove_prefix(3);
    }
    if (head.substr(0, 5) != "<?xml") {
        return true;
    }
    const auto decl_end = head.find("?>");
    const auto enc = head.substr(0, decl_end).find("encoding");
    if (enc == std::string_view::npos) {
        return true;
    }
    const auto quote = head.find_first_of("\"'", enc);
    if (quote == std::string_view::npos) {
        return false;
    }
    std::string value;
    for (std::size_t i = quote + 1; i < head.size() && head[i] != head[quote]; ++i) {
        value += static_cast<char>(head[i] >= 'a' && head[i] <= 'z' ? head[i] - 'a' + 'A' : head[i]);
    }
    return value == "UTF-8" || value == "UTF8";
}

bool XmlScanner::fail(const std::string& why)
{
    error_ = why;
    return false;
}

bool XmlScanner::feed(const char* data, std::size_t size, bool final)
{
    if (pos_ > 0) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    if (buf_.empty() && !seen_root_ && size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    buf_.append(data, size);
    if (!run(final)) {
        return false;
    }
    if (final && !h_.stop) {
        if (pos_ != buf_.size()) {
            return fail("unexpected end of the part");
        }
        if (!seen_root_ || !starts_.empty()) {
            return fail("no element, or an element not closed");
        }
    }
    return true;
}

bool XmlScanner::run(bool final)
{
    while (!h_.stop && pos_ < buf_.size()) {
        if (buf_[pos_] != '<') {
            std::size_t end = buf_.find('<', pos_);
            const bool whole = end != std::string::npos;
            if (!whole) {
                end = buf_.size();
                if (!final) {
                    // Keep a character reference cut by the chunk for later.
                    const std::size_t amp = buf_.rfind('&', end - 1);
                    if (amp != std::string::npos && amp >= pos_ && buf_.find(';', amp) == std::string::npos) {
                        end = amp;
                    }
                    // And a carriage return whose line feed may follow.
                    if (end > pos_ && buf_[end - 1] == '\r') {
                        --end;
                    }
                }
            }
            if (end > pos_ && !text(pos_, end)) {
                return false;
            }
            pos_ = end;
            if (!whole) {
                return true;
            }
            continue;
        }
        bool wait = false;
        if (!markup(pos_, wait, final)) {
            return false;
        }
        if (wait) {
            return true;
        }
    }
    return true;
}

bool XmlScanner::markup(std::size_t at, bool& wait, bool final)
{
    auto need = [&](const char* close, std::size_t from) -> std::size_t {
        const std::size_t found = buf_.find(close, from);
        if (found == std::string::npos) {
            wait = true;
        }
        return found;
    };
    auto incomplete = [&]() { return final ? fail("unexpected end inside markup") : true; };
    if (at + 1 >= buf_.size()) {
        wait = true;
        return incomplete();
    }
    const char kind = buf_[at + 1];
    if (kind != '?' && kind != '!') {
        return plain_tag(at, wait, final);
    }
    if (buf_.size() - at < 9 && !final && kind == '!') {
        wait = true;  // too short yet to tell a comment from CDATA
        return true;
    }
    if (starts(buf_, at, "<?")) {
        const std::size_t end = need("?>", at + 2);
        if (wait) {
            return incomplete();
        }
        pos_ = end + 2;
        return true;
    }
    if (starts(buf_, at, "<!--")) {
        const std::size_t end = need("-->", at + 4);
        if (wait) {
            return incomplete();
        }
        pos_ = end + 3;
        return true;
    }
    if (starts(buf_, at, "<![CDATA[")) {
        const std::size_t end = need("]]>", at + 9);
        if (wait) {
            return incomplete();
        }
        if (starts_.empty()) {
            return fail("CDATA outside the root element");
        }
        h_.text(buf_.data() + at + 9, static_cast<int>(end - at - 9));
        pos_ = end + 3;
        return true;
    }
    if (starts(buf_, at, "<!")) {
        // Workbook parts never carry a DTD; one is a sign of an entity attack.
        return fail("DTD refused");
    }
    return plain_tag(at, wait, final);
}

bool XmlScanner::plain_tag(std::size_t at, bool& wait, bool final)
{
    // A tag: up to the first '>' outside quoted attribute values.
    char quote = 0;
    std::size_t i = at + 1;
    for (; i < buf_.size(); ++i) {
        const char c = buf_[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        } else if (c == '<') {
            return fail("'<' inside a tag");
        }
    }
    if (i == buf_.size()) {
        wait = true;
        return final ? fail("unexpected end inside markup") : true;
    }
    if (!tag(at, i)) {
        return false;
    }
    pos_ = i + 1;
    return true;
}

bool XmlScanner::tag(std::size_t begin, std::size_t end)
{
    const char* p = buf_.data() + begin + 1;
    const char* e = buf_.data() + end;  // at '>'
    if (*p == '/') {
        ++p;
        const char* name = p;
        while (p < e && name_char_ok(*p)) {
            ++p;
        }
        const std::size_t len = static_cast<std::size_t>(p - name);
        while (p < e && is_ws(*p)) {
            ++p;
        }
        if (p != e || starts_.empty()) {
            return fail("bad end tag");
        }
        const std::size_t open = starts_.back();
        if (stack_.size() - open != len || stack_.compare(open, len, name, len) != 0) {
            return fail("end tag </" + std::string(name, len) + "> does not match <" + stack_.substr(open) + ">");
        }
        h_.end(local_name(stack_.c_str() + open));
        stack_.resize(open);
        starts_.pop_back();
        return true;
    }
    const bool empty = e > p && *(e - 1) == '/';
    if (empty) {
        --e;
    }
    const char* name = p;
    if (p == e || !name_start_ok(*p)) {
        return fail("bad element name");
    }
    while (p < e && name_char_ok(*p)) {
        ++p;
    }
    if (starts_.empty() && seen_root_) {
        return fail("a second root element");
    }
    const std::size_t open = stack_.size();
    starts_.push_back(open);
    stack_.append(name, static_cast<std::size_t>(p - name));
    seen_root_ = true;

    attr_bytes_.clear();
    attr_offsets_.clear();
    while (p < e) {
        if (!is_ws(*p)) {
            return fail("bad attribute in <" + stack_.substr(open) + ">");
        }
        while (p < e && is_ws(*p)) {
            ++p;
        }
        if (p == e) {
            break;
        }
        const char* an = p;
        if (!name_start_ok(*p)) {
            return fail("bad attribute name");
        }
        while (p < e && name_char_ok(*p)) {
            ++p;
        }
        const char* an_end = p;
        while (p < e && is_ws(*p)) {
            ++p;
        }
        if (p == e || *p != '=') {
            return fail("attribute without value");
        }
        ++p;
        while (p < e && is_ws(*p)) {
            ++p;
        }
        if (p == e || (*p != '"' && *p != '\'')) {
            return fail("attribute value without quotes");
        }
        const char q = *p++;
        const char* v = p;
        while (p < e && *p != q) {
            ++p;
        }
        if (p == e) {
            return fail("attribute value not closed");
        }
        attr_offsets_.push_back(attr_bytes_.size());
        attr_bytes_.append(an, an_end);
        attr_bytes_ += '\0';
        attr_offsets_.push_back(attr_bytes_.size());
        if (!decode(v, p, true, attr_bytes_)) {
            return false;
        }
        attr_bytes_ += '\0';
        ++p;  // the closing quote
    }
    attr_ptrs_.clear();
    for (std::size_t off : attr_offsets_) {
        attr_ptrs_.push_back(attr_bytes_.c_str() + off);
    }
    attr_ptrs_.push_back(nullptr);
    // The name just pushed is the end of stack_, so c_str() ends it.
    h_.start(local_name(stack_.c_str() + open), attr_ptrs_.data());
    if (empty && !h_.stop) {
        h_.end(local_name(stack_.c_str() + open));
        stack_.resize(open);
        starts_.pop_back();
    }
    return true;
}

bool XmlScanner::text(std::size_t begin, std::size_t end)
{
    const char* b = buf_.data() + begin;
    const char* e = buf_.data() + end;
    if (starts_.empty()) {
        // Stray text outside the root element (left by some exporters) is
        // not XML, but the tree parser of the editing path drops it; reading
        // drops it too, so that both paths accept the same parts.
        return true;
    }
    if (std::memchr(b, '&', static_cast<std::size_t>(e - b)) == nullptr &&
        std::memchr(b, '\r', static_cast<std::size_t>(e - b)) == nullptr) {
        h_.text(b, static_cast<int>(e - b));
        return true;
    }
    decoded_.clear();
    if (!decode(b, e, false, decoded_)) {
        return false;
    }
    h_.text(decoded_.data(), static_cast<int>(decoded_.size()));
    return true;
}

bool XmlScanner::decode(const char* p, const char* e, bool attribute, std::string& out)
{
    while (p < e) {
        const char c = *p;
        if (c == '&') {
            const char* semi = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(e - p)));
            if (semi == nullptr || semi - p > 12) {
                return fail("bad character reference");
            }
            const std::string_view ref(p + 1, static_cast<std::size_t>(semi - p - 1));
            if (ref == "lt") {
                out += '<';
            } else if (ref == "gt") {
                out += '>';
            } else if (ref == "amp") {
                out += '&';
            } else if (ref == "quot") {
                out += '"';
            } else if (ref == "apos") {
                out += '\'';
            } else if (ref.size() >= 2 && ref[0] == '#') {
                unsigned long cp = 0;
                const bool hex = ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty()) {
                    return fail("bad character reference");
                }
                for (char d : digits) {
                    int v = -1;
                    if (d >= '0' && d <= '9') {
                        v = d - '0';
                    } else if (hex && d >= 'a' && d <= 'f') {
                        v = d - 'a' + 10;
                    } else if (hex && d >= 'A' && d <= 'F') {
                        v = d - 'A' + 10;
                    }
                    if (v < 0) {
                        return fail("bad character reference");
                    }
                    cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
                    if (cp > 0x10FFFF) {
                        return fail("bad character reference");
                    }
                }
                if (!char_ok(cp)) {
                    return fail("reference to a character XML does not allow");
                }
                out += utils::to_utf8(static_cast<char32_t>(cp));
            } else {
                // Only a DTD could define it, and DTDs are refused.
                return fail("undefined entity &" + std::string(ref) + ";");
            }
            p = semi + 1;
        } else if (c == '\r') {
            // Line ends become a line feed, as every XML parser does.
            out += attribute ? ' ' : '\n';
            p += (p + 1 < e && p[1] == '\n') ? 2 : 1;
        } else if (attribute && (c == '\t' || c == '\n')) {
            out += ' ';
            ++p;
        } else if (attribute && c == '<') {
            return fail("'<' in an attribute value");
        } else {
            out += c;
            ++p;
        }
    }
    return true;
}

}  // namespace nivora::xlsx::detail
