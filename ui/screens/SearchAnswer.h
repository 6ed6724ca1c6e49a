#pragma once
#include <string>

struct CServerRecord;

// One server found by a search, as the join screen lists it: read from the engine's answer,
// which comes off the network, so every field is read bounded and checked.
class CSearchAnswer {
public:
    static constexpr int ADDRESS_SIZE = 128;
    static constexpr int NAME_SIZE = 128;
    static constexpr int LEVEL_SIZE = 64;
    static constexpr int STATUS_SIZE = 76;
    static constexpr int STATUS_VERSION = 3;
    static constexpr int FLAG_PASSWORD = 0x04;
    static constexpr int DEFAULT_PORT = 23456;

    // 1 when the status data is there, exactly 76 bytes and of version 3; out then holds the
    // answer. Texts without a terminating NUL end at their field's last byte.
    static int Read(const char* address, const char* name, const unsigned char* status, unsigned int statusLength,
                    CSearchAnswer* out);
    static int Read(const CServerRecord& record, CSearchAnswer* out);

    // "%s (%s)": the name and the address.
    std::string FirstRow() const;
    // "   - <level> - <game type> - players/maximum", and " (PASSWORD REQUIRED)" when asked.
    std::string SecondRow() const;
    int NeedsPassword() const { return (flags & FLAG_PASSWORD) != 0; }

    // The four game-type names; a neutral name for a byte outside 0..3.
    static const char* GameTypeName(int type);
    // The address the Internet variant uses: ":23456" appended when there is no ":". The
    // local variant uses it as it is.
    static std::string CompleteAddress(const std::string& address, int internet);

    std::string address, name, level;
    int gameType = 0;
    int flags = 0;
    unsigned int players = 0, maxPlayers = 0;
};
