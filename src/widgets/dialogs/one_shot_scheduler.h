#pragma once

#include <chrono>
#include <functional>

namespace velmora {

// Runs `task` once on the UI thread after `delay`. Nothing scheduled this way can be cancelled,
// so a task must check that what it touches still exists (QPointer) before using it. Widgets
// take one of these so tests can drive time themselves.
using OneShotScheduler =
    std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

// The real clock: a Qt single-shot timer with no context object, so it fires even after the
// widget that started it is gone.
OneShotScheduler realTimeScheduler();

}  // namespace velmora
