#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "ui/screens/LobbyScreen.h"
#include "ui/screens/SearchAnswer.h"

// A search answer as the join screen reads it: the address and name fields of the record
// (taken from the input, without a NUL where the input has none) and the status data that
// follows. An accepted answer never yields texts beyond their fields; the lobby reads the
// same status record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    char address[CSearchAnswer::ADDRESS_SIZE] = {}, name[CSearchAnswer::NAME_SIZE] = {};
    size_t at = 0;
    const size_t a = size < sizeof address ? size : sizeof address;
    std::memcpy(address, data, a);
    at += a;
    const size_t n = size - at < sizeof name ? size - at : sizeof name;
    std::memcpy(name, data + at, n);
    at += n;
    const std::vector<unsigned char> status(data + at, data + size);
    CSearchAnswer answer;
    const int accepted = CSearchAnswer::Read(address, name, status.empty() ? nullptr : status.data(),
                                             static_cast<unsigned int>(status.size()), &answer);
    if (!accepted) return 0;
    if (status.size() != 76 || status[0] != 3) std::abort();
    if (answer.address.size() > 128 || answer.name.size() > 128 || answer.level.size() > 64) std::abort();
    const std::string first = answer.FirstRow(), second = answer.SecondRow();
    if (first.size() > 128 + 128 + 3 || second.size() > 5 + 64 + 3 + 32 + 3 + 21 + 20) std::abort();
    if (CLobbyScreen::GameTypeText(status.data()).empty() || CLobbyScreen::PlayersText(status.data()).empty()) std::abort();
    return 0;
}
