#pragma once

// An item use waiting for the next send: (2,9) from a client, (2,4) from the server.
struct CItemUseEvent {
    int hunterId = 0;   // server side only
    int item = 0;       // index among the selectable items
    float position[3] = {0, 0, 0};
    float yaw = 0.0f;   // degrees
    float pitch = 0.0f;
    float viewPosition[3] = {0, 0, 0};
    float viewDirection[3] = {0, 0, 0};
};
