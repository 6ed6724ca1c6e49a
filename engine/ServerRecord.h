#pragma once

// One answer of the server search (COrvelWorld::GetServerSearchResult), handed back with
// COrvelWorld::FreeServerSearchResult. The fields keep the 264-byte record's meaning and
// order; statusData is a native pointer here, so on a 64-bit build the struct is 272 bytes
// (pointer at 256, length at 264, 4 bytes of padding). It never crosses the wire.
struct CServerRecord {
    char address[128];             // "a.b.c.d:port" of the answering server, NUL-terminated
    char name[128];                // the name given to COrvelNetServer::Start, NUL-terminated
    unsigned char* statusData;     // a FastAlloc block with the server's status record
    unsigned int statusLength;     // its length in bytes (76 for the game's CServerInfo)
};
