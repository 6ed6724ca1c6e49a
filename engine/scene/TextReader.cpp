#include "engine/scene/TextReader.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "engine/Strings.h"

bool CTextReader::Parse(const unsigned char* data, size_t size, const char* magic, int maxVersion) {
    lines.clear();
    version = 0;
    error.clear();
    errorLine = 0;
    if (!data || size == 0) { error = "empty file"; return false; }
    if (size > MAX_FILE) { error = "file too large"; return false; }
    size_t pos = 0;
    int number = 0;
    bool sawMagic = false;
    while (pos < size) {
        ++number;
        size_t end = pos;
        while (end < size && data[end] != '\n') ++end;
        size_t len = end - pos;
        if (len > MAX_LINE) { error = "line too long"; errorLine = number; return false; }
        Line line;
        line.number = number;
        size_t i = pos;
        while (i < end) {
            unsigned char c = data[i];
            if (c == '#') break;
            if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
            if (c == 0) { error = "binary data"; errorLine = number; return false; }
            std::string token;
            if (c == '"') {
                ++i;
                while (i < end && data[i] != '"') {
                    if (data[i] == 0) { error = "binary data"; errorLine = number; return false; }
                    token.push_back(static_cast<char>(data[i++]));
                }
                if (i >= end) { error = "unclosed quote"; errorLine = number; return false; }
                ++i;
            } else {
                while (i < end && data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '#') {
                    if (data[i] == 0) { error = "binary data"; errorLine = number; return false; }
                    if (data[i] == '"') { error = "quote inside a value"; errorLine = number; return false; }
                    token.push_back(static_cast<char>(data[i++]));
                }
            }
            if (line.tokens.size() >= MAX_TOKENS) { error = "too many values on a line"; errorLine = number; return false; }
            line.tokens.push_back(std::move(token));
        }
        pos = end + 1;
        if (line.tokens.empty()) continue;
        if (!sawMagic) {
            sawMagic = true;
            int v = 0;
            if (line.tokens.size() != 2 || StrICmp(line.tokens[0].c_str(), magic) != 0 ||
                !ToInt(line.tokens[1], 1, 1000000, &v)) {
                error = std::string("not a ") + magic + " file";
                errorLine = number;
                return false;
            }
            if (v > maxVersion) { error = "version " + line.tokens[1] + " is newer than this program reads"; errorLine = number; return false; }
            version = v;
            continue;
        }
        lines.push_back(std::move(line));
    }
    if (!sawMagic) { error = std::string("not a ") + magic + " file"; return false; }
    return true;
}

unsigned int CTextReader::Digest(const unsigned char* data, size_t size) {
    unsigned int h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h ? h : 1u;
}

bool CTextReader::ToFloat(const std::string& token, float* out) {
    if (token.empty() || token.size() > 64) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(token.c_str(), &end);
    if (!end || *end != 0 || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
    // Hex floats and the like are not part of the formats.
    for (char c : token)
        if (!(c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'))) return false;
    *out = static_cast<float>(v);
    return true;
}

bool CTextReader::ToInt(const std::string& token, int lo, int hi, int* out) {
    if (token.empty() || token.size() > 12) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(token.c_str(), &end, 10);
    if (!end || *end != 0 || errno == ERANGE || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

bool CTextReader::Floats(const Line& line, size_t start, int count, float* out, std::string& err) {
    if (line.tokens.size() < start + count) { err = "\"" + line.tokens[0] + "\" needs " + std::to_string(count) + " numbers"; return false; }
    for (int i = 0; i < count; ++i) {
        if (!ToFloat(line.tokens[start + i], &out[i])) { err = "bad number \"" + line.tokens[start + i] + "\""; return false; }
    }
    return true;
}

bool CTextReader::Attributes::Parse(const Line& line, size_t start, std::initializer_list<std::pair<const char*, int>> wanted, std::string& err) {
    values.clear();
    size_t i = start;
    while (i < line.tokens.size()) {
        const std::string& name = line.tokens[i];
        int arity = -1;
        const char* canonical = nullptr;
        for (const auto& s : wanted) {
            if (StrICmp(s.first, name.c_str()) == 0) { arity = s.second; canonical = s.first; break; }
        }
        if (arity < 0) { err = "unknown attribute \"" + name + "\" of \"" + line.tokens[0] + "\""; return false; }
        if (Find(canonical)) { err = "attribute \"" + name + "\" given twice"; return false; }
        if (i + 1 + arity > line.tokens.size()) { err = "attribute \"" + name + "\" needs " + std::to_string(arity) + " values"; return false; }
        std::vector<std::string> v(line.tokens.begin() + i + 1, line.tokens.begin() + i + 1 + arity);
        values.emplace_back(canonical, std::move(v));
        i += 1 + arity;
    }
    return true;
}

const std::vector<std::string>* CTextReader::Attributes::Find(const char* name) const {
    for (const auto& v : values)
        if (StrICmp(v.first.c_str(), name) == 0) return &v.second;
    return nullptr;
}

bool CTextReader::Attributes::Has(const char* name) const { return Find(name) != nullptr; }

bool CTextReader::Attributes::Float(const char* name, int i, float fallback, float* out, std::string& err) const {
    const auto* v = Find(name);
    if (!v) { *out = fallback; return true; }
    if (i < 0 || i >= static_cast<int>(v->size()) || !ToFloat((*v)[i], out)) {
        err = std::string("bad number in attribute \"") + name + "\"";
        return false;
    }
    return true;
}

bool CTextReader::Attributes::Int(const char* name, int i, int fallback, int lo, int hi, int* out, std::string& err) const {
    const auto* v = Find(name);
    if (!v) { *out = fallback; return true; }
    if (i < 0 || i >= static_cast<int>(v->size()) || !ToInt((*v)[i], lo, hi, out)) {
        err = std::string("bad whole number in attribute \"") + name + "\" (" + std::to_string(lo) + ".." + std::to_string(hi) + ")";
        return false;
    }
    return true;
}

std::string CTextReader::Attributes::Text(const char* name, int i, const char* fallback) const {
    const auto* v = Find(name);
    if (!v || i < 0 || i >= static_cast<int>(v->size())) return fallback;
    return (*v)[i];
}
