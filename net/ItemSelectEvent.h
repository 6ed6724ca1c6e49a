#pragma once

// An item selection waiting for the next send: (2,13) from a client, (2,7) from the server.
struct CItemSelectEvent {
    int hunterId = 0;   // server side only
    int item = 0;
};
