#pragma once

// An animal turning to look at a point: (1,6).
struct CLookAtEvent {
    int animalId = 0;
    float point[3] = {0, 0, 0};
    float duration = 0.0f;   // seconds
};
