#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The line syntax every text format of the engine shares: the first line is a magic word
// and a version ("J3D 1"); then one statement a line, a keyword and its values, separated
// by blanks; "#" starts a comment; values in double quotes may hold blanks. A statement
// may carry named attributes after its positional values ("min 0 0 0 colour 255 0 0").
class CTextReader {
public:
    struct Line {
        int number = 0;
        std::vector<std::string> tokens;
    };

    // Named attributes of one statement, each with a fixed count of values.
    class Attributes {
    public:
        // wanted: each attribute name and value count. False on an unknown or short attribute.
        bool Parse(const Line& line, size_t start, std::initializer_list<std::pair<const char*, int>> wanted, std::string& error);
        bool Has(const char* name) const;
        // Value i of an attribute; the fallback when the attribute is absent. False when present but bad.
        bool Float(const char* name, int i, float fallback, float* out, std::string& error) const;
        bool Int(const char* name, int i, int fallback, int lo, int hi, int* out, std::string& error) const;
        std::string Text(const char* name, int i = 0, const char* fallback = "") const;
    private:
        const std::vector<std::string>* Find(const char* name) const;
        std::vector<std::pair<std::string, std::vector<std::string>>> values;
    };

    static constexpr size_t MAX_FILE = 32u << 20;    // bytes
    static constexpr size_t MAX_LINE = 4096;         // characters
    static constexpr size_t MAX_TOKENS = 512;        // per line

    // Splits the text; checks the magic word and that the version lies in 1..maxVersion.
    bool Parse(const unsigned char* data, size_t size, const char* magic, int maxVersion);
    const std::vector<Line>& GetLines() const { return lines; }   // without the magic line
    int GetVersion() const { return version; }
    const std::string& GetError() const { return error; }
    int GetErrorLine() const { return errorLine; }

    // A digest of a file's bytes: equal files give equal numbers (never 0).
    static unsigned int Digest(const unsigned char* data, size_t size);

    // Strict conversions: the whole token must be a finite number in range.
    static bool ToFloat(const std::string& token, float* out);
    static bool ToInt(const std::string& token, int lo, int hi, int* out);
    // Reads count floats from tokens[start..]; false (with a reason) when missing or bad.
    static bool Floats(const Line& line, size_t start, int count, float* out, std::string& error);

private:
    std::vector<Line> lines;
    int version = 0;
    std::string error;
    int errorLine = 0;
};
