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
    // A line's values, a view into the reader's one list of values (valid while it lives).
    class Tokens {
    public:
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        const std::string& operator[](size_t i) const { return first[i]; }
        const std::string* begin() const { return first; }
        const std::string* end() const { return first + count; }
    private:
        friend class CTextReader;
        const std::string* first = nullptr;
        size_t count = 0;
    };
    struct Line {
        int number = 0;
        Tokens tokens;
    };

    CTextReader() = default;
    CTextReader(const CTextReader&) = delete;   // the lines point into this reader's values
    CTextReader& operator=(const CTextReader&) = delete;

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
        // One given attribute: its name as wanted and its values in the line (which must
        // outlive this object).
        struct Given {
            const char* name;
            const std::string* values;
            int count;
        };
        const Given* Find(const char* name) const;
        // No statement wants more attributes than fit here; more go to the vector.
        static constexpr size_t FIXED = 16;
        Given fixed[FIXED];
        std::vector<Given> more;
        size_t count = 0;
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
    std::vector<std::string> values;   // every line's values, in order
    std::vector<size_t> starts;        // per line, its first value's index
    std::vector<Line> lines;
    int version = 0;
    std::string error;
    int errorLine = 0;
};
