#pragma once

class QWidget;

namespace velmora {
class BlessingDialog;
}

namespace velmora::test {

// The greeting the main screen opens after its first frame, once it is visible inside `window`;
// nullptr when it has not come within `timeoutMs`.
BlessingDialog* waitForGreeting(QWidget& window, int timeoutMs);

}  // namespace velmora::test
