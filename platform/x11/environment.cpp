// Paths from the environment on Linux: the bytes as the system gives them. A name is any bytes
// but '/' and NUL; turning them into Unicode and back would change a Latin-1 name into another.

#include <cstdlib>

#include "platform/platform.h"

namespace brivatag {

std::string environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace brivatag
