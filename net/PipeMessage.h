#pragma once

// One message queued in a CNetPipe. The bytes are a copy in a buffer of the pipe's pool.
struct CPipeMessage {
    unsigned char* bytes = nullptr;
    int length = 0;
    int unread = 1;   // cleared when the game reads it
};
