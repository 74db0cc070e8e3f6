/*
 * Recolours pixels as a dichromat would see them, around one process-wide state. A pixel's three
 * colour bytes form the key of a small cache; on a miss, project takes them through the gamma
 * table to cone responses, replaces the one the chosen deficiency lacks and comes back through
 * inverseGamma. Changing the deficiency copies a row of parameters into the state and clears the
 * cache. Init_DisplayColorblind has to run first, since the gamma table is all zeros until then.
 */
#include "colorblind.h"

#include <cmath>
#include <cstring>

namespace {

// A colour can sit only in slot key % CacheSlots, where a newcomer replaces the previous one. Key
// 1021 (green 3, blue 253) shares slot 0 with black.
struct CacheSlot
{
    quint32 key;
    quint32 result;
};

constexpr int CacheSlots = 1021;

// Zero at load: black (key 0) converts to black, so an empty slot is a valid entry.
struct State
{
    qint32 deficiency = 0;
    float a1 = 0, b1 = 0, c1 = 0, a2 = 0, b2 = 0, c2 = 0, inflection = 0;
    float gamma[256] = {};
    CacheSlot cache[CacheSlots] = {};
} state;

struct Parameters
{
    float a1, b1, c1, a2, b2, c2, inflection;
};

constexpr Parameters parameters[3] = {
    {-0.06150040f, 0.08277001f, -0.0132001489f, 0.05858939f, -0.07934518f, 0.0132894125f, 0.6903217f},
    {-0.06150040f, 0.08277001f, -0.0132001489f, 0.05858939f, -0.07934518f, 0.0132894125f, 0.5763834f},
    {-0.000589731149f, 0.00769031653f, -0.0101170354f, 0.02549508f, -0.0422740281f, 0.0170053132f, 0.8349491f},
};

// Largest i with gamma[i] <= v: 0 below the table, 255 above its last entry.
int inverseGamma(float v)
{
    // The halving steps keep index within 0..254, so table[index + 1] stays inside the table;
    // entry 255 needs its own test after the loop.
    const float* table = state.gamma;
    int index = 127;
    for (int step = 64; step > 0; step /= 2) {
        if (table[index] > v)
            index -= step;
        else if (table[index + 1] > v)
            return index;
        else
            index += step;
    }
    if (index == 254 && v > table[255])
        return 255;
    return index;
}

quint32 project(int red, int green, int blue)
{
    const float R = state.gamma[red], G = state.gamma[green], B = state.gamma[blue];
    float L = 0.05059983f * R + 0.08585369f * G + 0.00952420f * B;
    float M = 0.01893033f * R + 0.08925308f * G + 0.01370054f * B;
    float S = 0.00292202f * R + 0.00975732f * G + 0.07145979f * B;
    // The missing cone's response lies on one of two half-planes; 0 / 0 (black) takes the second.
    switch (state.deficiency) {
    // Each half-plane is a * L + b * M + c * S = 0, solved for the missing response; the ratio of
    // the other two picks the half-plane.
    case protanopia:
        L = S / M < state.inflection ? -(state.b1 * M + state.c1 * S) / state.a1
                                     : -(state.b2 * M + state.c2 * S) / state.a2;
        break;
    case deuteranopia:
        M = S / L < state.inflection ? -(state.a1 * L + state.c1 * S) / state.b1
                                     : -(state.a2 * L + state.c2 * S) / state.b2;
        break;
    case tritanopia:
        S = M / L < state.inflection ? -(state.a1 * L + state.b1 * M) / state.c1
                                     : -(state.a2 * L + state.b2 * M) / state.c2;
        break;
    // Set_DisplayColorblind takes any number; one outside 0..2 ends here with all three responses
    // unchanged.
    default:
        break;
    }
    // These can leave the displayable range; inverseGamma holds each to 0..255, so the packed
    // bytes cannot overlap.
    const float r = 30.830854f * L - 29.832659f * M + 1.610474f * S;
    const float g = -6.481468f * L + 17.715578f * M - 2.532642f * S;
    const float b = -0.375690f * L - 1.199062f * M + 14.273846f * S;
    return quint32(inverseGamma(r)) << 16 | quint32(inverseGamma(g)) << 8 | quint32(inverseGamma(b));
}

} // namespace

bool Init_DisplayColorblind()
{
    // At load the state reads protanopia but its parameters are still zero; the change made here
    // loads a real row.
    if (state.deficiency != deuteranopia) {
        state.deficiency = deuteranopia;
        DisplayColorblind_changed();
    }
    for (int i = 0; i < 256; ++i)
        state.gamma[i] = float(std::pow(double(i), 0.47619047619047616));
    return true;
}

bool Set_DisplayColorblind(qint32 deficiency)
{
    if (deficiency != state.deficiency) {
        state.deficiency = deficiency;
        DisplayColorblind_changed();
    }
    return true;
}

ColorblindDeficiency Get_DisplayColorblind()
{
    return ColorblindDeficiency(state.deficiency);
}

void DisplayColorblind_changed()
{
    if (state.deficiency >= 0 && state.deficiency <= 2) {
        const Parameters& p = parameters[state.deficiency];
        state.a1 = p.a1;
        state.b1 = p.b1;
        state.c1 = p.c1;
        state.a2 = p.a2;
        state.b2 = p.b2;
        state.c2 = p.c2;
        state.inflection = p.inflection;
    }
    // Cached results were computed for the previous deficiency and would otherwise keep being
    // served.
    std::memset(state.cache, 0, sizeof state.cache);
}

void DisplayColorblind_convert(uchar* pixels, qint32 stride, qint32 width, qint32 height)
{
    if (!pixels)
        return;
    for (qint32 y = 0; y < height; ++y) {
        uchar* p = pixels + qint64(stride) * y;
        for (qint32 x = 0; x < width; ++x, p += 4) {
            const quint32 key = quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
            CacheSlot& slot = state.cache[key % CacheSlots];
            if (slot.key != key) {
                slot.key = key;
                slot.result = project(p[2], p[1], p[0]);
            }
            p[0] = uchar(slot.result);
            p[1] = uchar(slot.result >> 8);
            p[2] = uchar(slot.result >> 16);
        }
    }
}
