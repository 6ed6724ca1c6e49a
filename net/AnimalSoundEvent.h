#pragma once

// An animal sound: (1,9). Sound 0 a random voice, 1 an answer to a call.
struct CAnimalSoundEvent {
    int animalId = 0;
    int sound = 0;
};
