#pragma once

// ENet is started once per process, on the first host or socket the transport makes.
class CEnetLibrary {
public:
    static int Acquire();   // 1 when ENet is usable
};
