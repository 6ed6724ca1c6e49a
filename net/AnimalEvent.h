#pragma once

// A wound (kind 0, sent as (1,4)) or death (kind 1, sent as (1,3)) for one connection.
struct CAnimalEvent {
    int kind = 0;
    int animalId = 0;
    int hunterId = -1;   // -1: the receiving connection's own hunter
    int cause = 0;
    float value = 0.0f;
};
