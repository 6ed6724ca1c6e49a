// The query port's reader on any datagram, and the answer a taken query gets: the keys of a
// well-formed query only, and answer datagrams within their size that hold whole pairs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/QueryKit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<char> query(data, data + size);
    std::vector<std::string> keys;
    if (!CQueryKit::ParseQuery(query.empty() ? nullptr : query.data(), static_cast<int>(size), &keys)) return 0;
    if (keys.empty() || size > static_cast<std::size_t>(CQueryKit::MAX_QUERY)) std::abort();
    // The echoed text becomes a pair of an answer: it must come back in whole datagrams.
    std::string pairs;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "echo" && i + 1 < keys.size()) pairs += "\\echo\\" + keys[++i];
    std::vector<std::string> datagrams;
    CQueryKit::SplitAnswer(pairs, 1, &datagrams);
    if (datagrams.empty() || datagrams.size() > static_cast<std::size_t>(CQueryKit::MAX_DATAGRAMS)) std::abort();
    for (const std::string& d : datagrams)
        if (d.size() > static_cast<std::size_t>(CQueryKit::MAX_DATAGRAM) || d.empty() || d[0] != '\\') std::abort();
    return 0;
}
