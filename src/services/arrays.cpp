/*
 * Creates arrays with inclusive 16-bit bounds and checks each element access. Errors leave through
 * raise_runtime_error, and create_array also turns a failed allocation into one.
 */
#include "services/arrays.h"

#include <new>

#include "services/errors.h"

namespace souradnice {

namespace {

constexpr int max_array_bytes = 65536;

// Widened first: upper - lower wraps in 16 bits (32767 - (-32768)).
int element_count(std::int16_t lower, std::int16_t upper) {
    const int span = int{upper} - int{lower};
    if (span < 0) raise_runtime_error(subscript_out_of_range, "create_array");
    const int count = span + 1;
    // With 4-byte floats the limit is 16384 elements: bounds 0 to 16383 pass, 0 to 16384 do not.
    if (count * static_cast<int>(sizeof(float)) > max_array_bytes)
        raise_runtime_error(subscript_out_of_range, "create_array");
    return count;
}

}  // namespace

SingleArray::SingleArray(std::int16_t lower, std::int16_t upper)
    : lower_(lower), upper_(upper), elements_(static_cast<std::size_t>(element_count(lower, upper)), 0.0f) {}

float& SingleArray::operator[](std::int16_t i) {
    if (i < lower_ || i > upper_) raise_runtime_error(subscript_out_of_range, "array element");
    // The subtraction is done in int, so negative bounds work: with lower -5, index -3 is element
    // 2.
    return elements_[static_cast<std::size_t>(i - lower_)];
}

float SingleArray::operator[](std::int16_t i) const {
    if (i < lower_ || i > upper_) raise_runtime_error(subscript_out_of_range, "array element");
    return elements_[static_cast<std::size_t>(i - lower_)];
}

void create_array(ArrayVariable& array, std::int16_t lower, std::int16_t upper) {
    // Checked first, so an existing array keeps its contents.
    if (array.has_value()) raise_runtime_error(duplicate_definition, "create_array");
    try {
        // The bounds are checked before any storage is asked for.
        array.emplace(lower, upper);
    } catch (const std::bad_alloc&) {
        // Only bad_alloc is caught; a bounds error passes through unchanged. The variable stays
        // absent either way.
        raise_runtime_error(out_of_memory, "create_array");
    }
}

}  // namespace souradnice
