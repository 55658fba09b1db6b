#pragma once

// How the 1 … 20 pointer speed scale (10 = the usual default) lands on the desktops' own
// scales. Both ends and the default meet their counterparts, so a speed picked on one desktop
// feels the same on another.
namespace PointerMapping {

inline constexpr unsigned slowest = 1;
inline constexpr unsigned standard = 10;
inline constexpr unsigned fastest = 20;

// libinput acceleration (GNOME "speed", Plasma "PointerAcceleration", X11 "libinput Accel
// Speed"): -1 … 1, 0 the default. 1 → -1, 10 → 0, 20 → 1, linear on either side of 10.
constexpr double libinputSpeed(unsigned speed)
{
    if (speed <= slowest)
        return -1.0;
    if (speed >= fastest)
        return 1.0;
    if (speed <= standard)
        return double(int(speed) - int(standard)) / double(standard - slowest);
    return double(speed - standard) / double(fastest - standard);
}

// The X server's pointer control: acceleration speed/5 past a threshold of 4 pixels, so 10
// gives the server's default 2/1 and 20 doubles it.
struct XAcceleration
{
    int numerator;
    int denominator;
    int threshold;
};

constexpr XAcceleration xAcceleration(unsigned speed)
{
    const unsigned s = speed < slowest ? slowest : speed > fastest ? fastest : speed;
    return {int(s), 5, 4};
}

} // namespace PointerMapping
