// The setter of a notified property in one line: the field takes the value, and the caller
// emits its signal only when that changed it.
#pragma once

#include <utility>

namespace playback {

template <typename T, typename U>
bool assignChanged(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

}  // namespace playback
