#pragma once

// One message queued in a CNetPipe. The bytes lie in a buffer of the pipe's pool
// (its own, or the copy of the datagram it came in).
struct CPipeMessage {
    unsigned char* bytes = nullptr;
    int length = 0;
    int unread = 1;   // cleared when the game reads it
};
