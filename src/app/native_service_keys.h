#pragma once

namespace velmora::keys {

// Registration keys of the host's native services: the name of each service's class.
inline constexpr const char* kClickGenerator = "ClickGenerator";
inline constexpr const char* kScreenInfo = "ScreenInfo";
inline constexpr const char* kPreferencesStore = "PreferencesStore";
inline constexpr const char* kWindowManager = "WindowManager";

}  // namespace velmora::keys
