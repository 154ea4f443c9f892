#pragma once
#include "base/Matrix.h"
#include "core/PropertyTraits.h"
#include "os/Random.h"

#include <memory>

// A value drawn uniformly between two bounds with one os::rand() draw: 0 gives min, 32767 max. A
// colour range blends all four components with the same draw.
template <class T>
struct RandRange {
    RandRange() = default;
    RandRange(const T& lo, const T& hi) : min(lo), max(hi) {}

    T get() const { return at(os::rand()); }
    // The value for one os::rand() result.
    T at(int draw) const
    {
        const float t = float(draw) * 3.0518509e-05f;
        return min * (1.0f - t) + max * t;
    }
    T middle() const { return (min + max) * 0.5f; }

    T min{};
    T max{};
    // Kept for the templates' sake; nothing computes with it.
    float androidScale = 1;
};

// Template forms: one text for a single value, or "min" and "max" children; an optional
// "androidScale" child either way. A "min" without "max" reads as the single value min. False,
// with the range left as it was, when a number is not a finite number.
bool parseRandRangeValue(RandRange<float>& out, const TiXmlElement* element);
bool parseRandRangeValue(RandRange<Vec4>& out, const TiXmlElement* element);
void writeRandRangeValue(const RandRange<float>& value, TiXmlElement* element);
void writeRandRangeValue(const RandRange<Vec4>& value, TiXmlElement* element);

template <class T>
struct PropertyTraits<RandRange<T>> {
    using Stored = RandRange<T>;
    static bool read(Stored& out, const TiXmlElement* e) { return parseRandRangeValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeRandRangeValue(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema()
    {
        return propertySchema::sequence({"min", "max", "androidScale"}, false);
    }
};
