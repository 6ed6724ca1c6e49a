#pragma once

// A hunter action waiting for the next send: (2,10) from a client, (2,5) from the server.
struct CActionEvent {
    int hunterId = 0;   // server side only
    int action = 0;     // eHunterAction
    int param = 0;      // nAuxParam
    float position[3] = {0, 0, 0};
    float yaw = 0.0f;
    float pitch = 0.0f;
};
