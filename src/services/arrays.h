// Arrays of singles.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace souradnice {

// Holds zero-initialised floats for the indices lower to upper, both included; the bounds stay
// fixed while elements change.
class SingleArray {
public:
    SingleArray(std::int16_t lower, std::int16_t upper);
    std::int16_t lower() const { return lower_; }
    std::int16_t upper() const { return upper_; }
    float& operator[](std::int16_t i);
    float operator[](std::int16_t i) const;

private:
    std::int16_t lower_;
    std::int16_t upper_;
    std::vector<float> elements_;
};

// An array variable: absent until created.
using ArrayVariable = std::optional<SingleArray>;

// Raises a RuntimeError if the array already exists, the bounds are reversed or too wide, or
// memory runs out.
void create_array(ArrayVariable& array, std::int16_t lower, std::int16_t upper);

}  // namespace souradnice
