#pragma once

// A local shot's hit on a copied animal, for the server: (2,11).
struct CAnimalHitEvent {
    int animalId = 0;   // the server's id of the animal
    int area = 0;
    float damage = 0.0f;
    float distance = 0.0f;
};
