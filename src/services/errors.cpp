/*
 * Throws a RuntimeError holding its own copies of both texts.
 */
#include "services/errors.h"

namespace souradnice {

void raise_runtime_error(std::string_view message, std::string_view where) {
    throw RuntimeError{std::string(message), std::string(where)};
}

}  // namespace souradnice
