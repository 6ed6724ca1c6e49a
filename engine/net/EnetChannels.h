#pragma once

// What both ends of the transport agree on besides the datagrams themselves.
namespace EnetChannels {
constexpr int COUNT = 4;          // 0 reliable, 1 unreliable, 2 record list, 3 control
constexpr int GAME_CHANNELS = 3;  // the ones the game binds
// Data word of an ENet connect: a server refuses connects that do not carry it.
constexpr unsigned int CONNECT_MAGIC = 0x4B4D0300u;
// Data word of a disconnect.
enum : unsigned int {
    REASON_NONE = 0,       // the client left, or an attempt timed out
    REASON_DROPPED = 1,    // the server's game dropped the client
    REASON_REFUSED = 2,    // foreign or malformed connect
    REASON_TIMEOUT = 3,    // the connect request or the admission did not come in time
    REASON_OVERFLOW = 4,   // more data than the limits allow
    REASON_STOPPED = 5,    // the server stopped
};
}
