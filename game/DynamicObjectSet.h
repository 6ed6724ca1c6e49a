#pragma once

// The level's dynamic objects (placed models with their files). The level issue fills it in.
class CDynamicObjectSet {
public:
    CDynamicObjectSet() = default;
    ~CDynamicObjectSet() = default;
};
