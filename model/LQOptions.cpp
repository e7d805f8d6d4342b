/*
 * Holds the one options object, created with defaults on first use.
 */
#include "model/LQOptions.h"

TLQOptions& Options() {
    static TLQOptions options;
    return options;
}
