#pragma once

// One message queued in a CNetPipe. The bytes are the pipe's own FastAlloc copy.
struct CPipeMessage {
    unsigned char* bytes = nullptr;
    int length = 0;
    int unread = 1;   // cleared when the game reads it
};
